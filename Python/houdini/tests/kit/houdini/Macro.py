"""The package's project path, set by each test."""

HPROJECT_PATH = ""
