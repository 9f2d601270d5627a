// Module placeholder until its first class lands.
namespace wavelo::chron {
int moduleVersion() { return 1; }
} // namespace wavelo::chron
