// The payload libraries carry only Qt resources; a static library still
// needs one object file of its own.
namespace {
[[maybe_unused]] const char kPayloads[] = "payloads";
}
