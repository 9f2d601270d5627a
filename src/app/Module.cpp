// Module placeholder until its first class lands.
namespace wavelo::app {
int moduleVersion() { return 1; }
} // namespace wavelo::app
