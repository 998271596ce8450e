namespace Platform { int LibraryMarker() { return 0; } }
