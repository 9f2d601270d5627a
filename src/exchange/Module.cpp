// Module placeholder until its first class lands.
namespace wavelo::exchange {
int moduleVersion() { return 1; }
} // namespace wavelo::exchange
