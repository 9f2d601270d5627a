// Module placeholder until its first class lands.
namespace wavelo::reports {
int moduleVersion() { return 1; }
} // namespace wavelo::reports
