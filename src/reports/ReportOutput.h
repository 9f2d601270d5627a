#pragma once
// Runs a report into a file of one of the three file formats.

#include "reports/TVelReport.h"

#include <optional>
#include <string>

namespace wavelo::reports {

enum class OutputFormat { Pdf, Html, Text };

std::optional<OutputFormat> parseOutputFormat(const std::string& text); // "pdf", "html", "txt"

// PDF needs a QGuiApplication (fonts); the file appears only when the run succeeds.
Status writeReport(TVelReport& report, OutputFormat format, const std::string& path,
                   const std::string& definitionsDir = {});

} // namespace wavelo::reports
