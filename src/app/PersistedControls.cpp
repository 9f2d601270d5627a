/*
 * Saves or loads the controls of one tag group through their own IPersistable methods, and
 * converts times of day, dates and decimals to and from fixed text forms. Decoders accept only the
 * exact form and return nullopt otherwise. Encoders return empty text for invalid or non-finite
 * values.
 */
#include "app/PersistedControls.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wavelo::app {

namespace {
// Reads exactly n decimal digits starting at `from`. It fails at the end of the text or at a
// non-digit; "0930" read from index 2 for 2 digits gives 30.
bool digits(const std::string& s, size_t from, size_t n, int& out) {
    out = 0;
    for (size_t i = from; i < from + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
} // namespace

Status saveControls(const std::vector<IPersistable*>& controls, IniFileBase& settings, const std::string& section,
                    int tag) {
    // Stops at the first control that fails to save, so later controls in the list stay unsaved.
    for (const IPersistable* c : controls)
        if (c && c->persistTag() == tag)
            if (Status s = c->saveTo(settings, section); !s)
                return s;
    return Status::success();
}

void loadControls(const std::vector<IPersistable*>& controls, const IniFileBase& settings, const std::string& section,
                  int tag) {
    for (IPersistable* c : controls)
        if (c && c->persistTag() == tag)
            c->loadFrom(settings, section);
}

std::string encodeTimeOfDay(const QTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("HHmm")).toStdString() : "";
}

std::optional<QTime> decodeTimeOfDay(const std::string& s) {
    int h = 0, m = 0;
    // Besides the form, Qt's range check rejects values such as "2460" (hour 24).
    if (s.size() != 4 || !digits(s, 0, 2, h) || !digits(s, 2, 2, m) || !QTime::isValid(h, m, 0))
        return std::nullopt;
    return QTime(h, m);
}

std::string encodeDate(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toStdString() : "";
}

std::optional<QDate> decodeDate(const std::string& s) {
    int y = 0, m = 0, d = 0;
    if (s.size() != 8 || !digits(s, 0, 4, y) || !digits(s, 4, 2, m) || !digits(s, 6, 2, d) || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

std::string encodeDecimal(double v) {
    if (!std::isfinite(v))
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.13f", v);
    std::string s = buf;
    // The %.13f text is trimmed: 12.5 prints as "12.5000000000000" and ends as "12.5", and 3.0
    // ends as "3". A tiny negative that prints as "-0" is written as "0".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s == "-0" || s.empty())
        s = "0";
    return s;
}

std::optional<double> decodeDecimal(const std::string& text) {
    std::string s = text;
    // A comma is taken as the decimal point, so "12,5" reads as 12.5. from_chars must then consume
    // the whole text.
    for (char& c : s)
        if (c == ',')
            c = '.';
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace wavelo::app
