// The game library's anchor: its components register themselves from their own
// source files, and the build links this library whole.
namespace Corvane::Brambleton {
const char* GameLibraryName() { return "Brambleton"; }
}  // namespace Corvane::Brambleton
