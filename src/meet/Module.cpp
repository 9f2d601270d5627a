// Events, entries, seeding, results and scores build on the store.
namespace wavelo::meet {
int moduleVersion() { return 1; }
} // namespace wavelo::meet
