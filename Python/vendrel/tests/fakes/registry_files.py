"""Writes registry store files in the format the desktop programs write."""
import json
import os

import utils

UNINSTALL_PATH = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vendrel"
# Spelled as the Vendrel module writes it; the bridge opens "Software\...".
RPC_PATH = "SOFTWARE\\Kestrune\\Vendrel"


class RegistryFiles(object):

    def __init__(self, root):
        self.root = root

    def hive_file(self, hive):
        return os.path.join(self.root, hive + ".json")

    def load(self, hive):
        try:
            with open(self.hive_file(hive), encoding="utf-8") as hive_file:
                return json.load(hive_file)
        except FileNotFoundError:
            return {}

    def set_value(self, hive, key_path, name, text):
        content = self.load(hive)
        content.setdefault(key_path, {})[name] = text
        self.write(hive, content)

    def write(self, hive, content):
        os.makedirs(self.root, exist_ok=True)
        temporary = self.hive_file(hive) + ".tmp"
        with open(temporary, "w", encoding="utf-8") as hive_file:
            json.dump(content, hive_file, ensure_ascii=False)
        os.replace(temporary, self.hive_file(hive))

    def publish_port(self, port):
        self.set_rpc_param(utils.base64_encode("RPC[%d]RPC" % port))

    def set_rpc_param(self, data):
        self.set_value("HKEY_CURRENT_USER", RPC_PATH, "RPC_PARAM", data)

    def set_display_icon(self, data):
        self.set_value("HKEY_LOCAL_MACHINE", UNINSTALL_PATH, "DisplayIcon", data)
