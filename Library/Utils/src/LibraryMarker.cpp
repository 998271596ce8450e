// placeholder so the library has a translation unit until the first class lands
namespace Utils { int LibraryMarker() { return 0; } }
