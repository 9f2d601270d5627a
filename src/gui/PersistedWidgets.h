/*
 * Wraps a Qt control so it also implements IPersistable, with the widget's object name as the
 * settings key and the tag given at construction reported unchanged. The specializations for the
 * check box, the line edit and the combo box read the stored value using the control's current
 * value as the default, so a missing key leaves the control as it was. Saving writes the same key
 * back and returns the settings file's status.
 */
#pragma once
// Dialog controls that keep their values in a settings file under their own object name.

#include "app/PersistedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace wavelo::gui {

// loadFrom and saveTo are defined only for the three controls below. Any other W would leave them
// without a definition.
template <typename W> class Persisted : public W, public app::IPersistable {
public:
    explicit Persisted(QWidget* parent = nullptr, int tag = 1) : W(parent), m_tag(tag) {}
    // The object name is the key, so it must be set before the control is loaded or saved.
    std::string persistName() const override { return this->objectName().toStdString(); }
    int persistTag() const override { return m_tag; }
    void loadFrom(const app::IniFileBase& s, const std::string& section) override;
    Status saveTo(app::IniFileBase& s, const std::string& section) const override;

private:
    int m_tag;
};

template <> inline void Persisted<QCheckBox>::loadFrom(const app::IniFileBase& s, const std::string& section) {
    setChecked(s.readBool(section, persistName(), isChecked()));
}
template <> inline Status Persisted<QCheckBox>::saveTo(app::IniFileBase& s, const std::string& section) const {
    return s.writeBool(section, persistName(), isChecked());
}
template <> inline void Persisted<QLineEdit>::loadFrom(const app::IniFileBase& s, const std::string& section) {
    setText(QString::fromStdString(s.readString(section, persistName(), text().toStdString())));
}
template <> inline Status Persisted<QLineEdit>::saveTo(app::IniFileBase& s, const std::string& section) const {
    return s.writeString(section, persistName(), text().toStdString());
}
// An editable combo box keeps its text (date patterns); a fixed one its position.
template <> inline void Persisted<QComboBox>::loadFrom(const app::IniFileBase& s, const std::string& section) {
    // A fixed combo box stores its position, so a stored 2 selects the third item. An editable one
    // stores its text.
    if (isEditable())
        setEditText(QString::fromStdString(s.readString(section, persistName(), currentText().toStdString())));
    else
        setCurrentIndex(s.readInteger(section, persistName(), currentIndex()));
}
template <> inline Status Persisted<QComboBox>::saveTo(app::IniFileBase& s, const std::string& section) const {
    // The editable flag must be the same at save and load time, or the key holds text where a
    // number is read, or the reverse.
    return isEditable() ? s.writeString(section, persistName(), currentText().toStdString())
                        : s.writeInteger(section, persistName(), currentIndex());
}

using PCheckBox = Persisted<QCheckBox>;
using PLineEdit = Persisted<QLineEdit>;
using PComboBox = Persisted<QComboBox>;

} // namespace wavelo::gui
