#pragma once
// Dialog controls keep their values in settings files under their own names. The GUI's controls
// implement IPersistable; the encodings of edit fields live here so every window stores a value
// the same way:
//
//   swim time    the time value as an integer          834050
//   time of day  four digits hhnn                      0930
//   date         eight digits yyyymmdd                 20240315
//   decimal      up to 13 decimals, "." as separator   12.5
//   text/integer the text

#include "app/SettingsTypes.h"

#include <QDate>
#include <QTime>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::app {

class IPersistable {
public:
    virtual ~IPersistable() = default;
    virtual std::string persistName() const = 0; // the component name, used as the key
    virtual int persistTag() const = 0;          // 1 for ordinary dialogs; other numbers select groups
    // Reads the value with the control's current value as the default.
    virtual void loadFrom(const IniFileBase& settings, const std::string& section) = 0;
    virtual Status saveTo(IniFileBase& settings, const std::string& section) const = 0;
};

// Saves or loads every control whose tag equals `tag`.
Status saveControls(const std::vector<IPersistable*>& controls, IniFileBase& settings, const std::string& section,
                    int tag);
void loadControls(const std::vector<IPersistable*>& controls, const IniFileBase& settings, const std::string& section,
                  int tag);

std::string encodeTimeOfDay(const QTime& t);
std::optional<QTime> decodeTimeOfDay(const std::string& s);
std::string encodeDate(const QDate& d);
std::optional<QDate> decodeDate(const std::string& s);
std::string encodeDecimal(double v);
std::optional<double> decodeDecimal(const std::string& s);

} // namespace wavelo::app
