"""Fake of the DCC package's utils module: Base64 of UTF-8 text."""
import base64


def base64_decode(text):
    return base64.b64decode(text).decode("utf-8")


def base64_encode(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")
