#pragma once
// The editors beside the event tree: one form each for a period, an event, a further stage and an
// age group. An editor shows the record of a cursor and writes the user's values back into it (the
// page puts the cursor in edit or insert state and posts it). Which fields may be changed follows
// the meet's locks and the event's entries (EditRights).

#include "store/engine/Table.h"

#include <QDate>
#include <QTime>
#include <QWidget>

#include <map>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace wavelo::store {
class Database;
}

namespace wavelo::gui {

struct EditRights {
    bool editing = false;
    bool structureLocked = true;
    bool titlesLocked = true;
    bool eventHasEntries = false;
    bool mixedEvent = false;
};

// Why a value cannot be stored; the field gets the focus.
struct InputError {
    QWidget* field = nullptr;
    QString text;
};

// The texts of input errors: hidden labels, translated with the page.
class InputTexts : public QWidget {
    Q_OBJECT
public:
    explicit InputTexts(QWidget* parent);
    enum Kind { Time, Date, Number, Amount, SwimTime, Required, Locked };
    QString text(Kind k) const;

private:
    std::map<Kind, QLabel*> m_labels;
};

class NodeEditor : public QWidget {
    Q_OBJECT
public:
    NodeEditor(const InputTexts& texts, QWidget* parent = nullptr);
    virtual void setRights(const EditRights& r) = 0;
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    void edited();

protected:
    QLineEdit* addLine(const char* name, const char* label, const char* text, int maxLength = 0);
    template <typename W> W* addField(W* w, const char* name, const char* label, const char* text);
    QLabel* caption(const char* name, const char* text, QWidget* buddy);
    void watch(QWidget* w);
    void setLineEditable(QLineEdit* e, bool on);

    // Readers of typed values; false (with `err` set) when the text is not of the kind.
    bool readTime(QLineEdit* e, QTime* out, InputError* err) const;
    bool readDate(QLineEdit* e, QDate* out, InputError* err) const;
    bool readNumber(QLineEdit* e, int lo, int hi, int* out, InputError* err) const;
    bool readMoney(QLineEdit* e, store::Value* out, InputError* err) const;
    bool readSwimTime(QLineEdit* e, int* out, InputError* err) const;
    InputError error(QWidget* field, const QString& value, InputTexts::Kind k) const;

    const InputTexts& m_texts;
    QFormLayout* m_form;
    std::map<QWidget*, QLabel*> m_captions;
    bool m_loading = false;
};

class PeriodEditor : public NodeEditor {
    Q_OBJECT
public:
    PeriodEditor(const InputTexts& texts, QWidget* parent = nullptr);
    void load(const store::Table& abschn);
    void clear(); // a new period: no defaults
    bool read(int* number, QDate* date, QTime* time, QString* title, InputError* err) const;
    void setRights(const EditRights& r) override;
    QLineEdit* numberField() const { return m_number; }

private:
    QLineEdit *m_number, *m_date, *m_time, *m_title;
};

class EventEditor : public NodeEditor {
    Q_OBJECT
public:
    EventEditor(const InputTexts& texts, QWidget* parent = nullptr);
    // The discipline choice: the base catalogue in the meet's distance unit.
    void fillDisciplines(const store::Database* base, char distanceUnit);
    void retranslateChoices();
    void load(const store::Table& renn);
    // Checks every value first, then writes them; nothing is written when one is refused.
    bool writeTo(store::Table& renn, InputError* err) const;
    void setRights(const EditRights& r) override;
    int gender() const;

private:
    QLineEdit *m_number, *m_date, *m_time, *m_fee, *m_fee2, *m_fee3, *m_fee4, *m_sponsor, *m_ages;
    QComboBox *m_discipline, *m_gender;
    QCheckBox* m_checkFinal;
};

class StageEditor : public NodeEditor {
    Q_OBJECT
public:
    StageEditor(const InputTexts& texts, QWidget* parent = nullptr);
    void load(const store::Table& rennX);
    bool writeTo(store::Table& rennX, InputError* err) const;
    void setRights(const EditRights& r) override;

private:
    QComboBox* m_kind;
    QLineEdit* m_time;
    QSpinBox* m_heats;
    int m_stage = 99;
};

class AgeGroupEditor : public NodeEditor {
    Q_OBJECT
public:
    AgeGroupEditor(const InputTexts& texts, QWidget* parent = nullptr);
    void retranslateChoices();
    // `pool` is the meet's pool length index: the other-course time is labelled by it.
    void load(const store::Table& kat, int pool);
    bool writeTo(store::Table& kat, InputError* err) const;
    void setRights(const EditRights& r) override;

private:
    void updateFinalsFields();

    QLineEdit *m_code, *m_titel, *m_winner, *m_lim1, *m_lim2, *m_lim3, *m_limOther;
    QSpinBox *m_min, *m_max, *m_byRg;
    QComboBox *m_gender, *m_finals;
    QCheckBox* m_force;
    QRadioButton *m_orderAbc, *m_orderCba;
    QLabel* m_otherCourse;
    EditRights m_rights;
};

} // namespace wavelo::gui
