# -*- coding: utf-8 -*-
# Bridge from a DCC session (Python 3.9 and later) to the running Vendrel
# client: finds the installation, asks the client over its local socket, and
# starts the launcher when no client answers.
import json
import os
import socket
import subprocess
import time

try:
    import _winreg as reg
except Exception:
    try:
        import winreg as reg
    except Exception:
        from vendrel import winreg_compat as reg

import utils

HOST = "127.0.0.1"
# Seconds allowed for connecting, sending and the whole reply.
SOCKET_TIMEOUT = 2.0
# A reply longer than this is cut, which its decoding then reports.
REPLY_SIZE_CAP = 16 * 1024 * 1024
UNINSTALL_KEY = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vendrel"
RPC_KEY = "Software\\Kestrune\\Vendrel"
LAUNCHER_NAME = "VendrelClient.exe" if os.name == "nt" else "VendrelClient"


def _receive_reply(sock):
    # The server closes the connection after its reply; read up to that.
    deadline = time.monotonic() + SOCKET_TIMEOUT
    chunks = []
    size = 0
    while size < REPLY_SIZE_CAP:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise socket.timeout("timed out")
        sock.settimeout(remaining)
        chunk = sock.recv(min(65536, REPLY_SIZE_CAP - size))
        if not chunk:
            break
        chunks.append(chunk)
        size += len(chunk)
    return b"".join(chunks)


def get_client_path():
    try:
        key = reg.OpenKeyEx(reg.HKEY_LOCAL_MACHINE, UNINSTALL_KEY)
        try:
            data = reg.QueryValueEx(key, "DisplayIcon")[0]
        finally:
            reg.CloseKey(key)
        return os.path.dirname(data).replace('"', "")
    except Exception:
        return None


def get_client_port():
    key = reg.OpenKeyEx(reg.HKEY_CURRENT_USER, RPC_KEY)
    try:
        data = reg.QueryValueEx(key, "RPC_PARAM")[0]
    finally:
        reg.CloseKey(key)
    port_string = utils.base64_decode(data)
    return int(port_string[port_string.index("[") + 1:port_string.index("]")])


def send_message_to_client(msg):
    frame = "%010d%s" % (len(msg), msg)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.settimeout(SOCKET_TIMEOUT)
    try:
        port = get_client_port()
        sock.connect((HOST, port))
        sock.sendall(frame.encode("utf-8"))
        recv_data = _receive_reply(sock)
        try:
            int(recv_data[:10])
            len_len = 10
        except Exception:
            len_len = 0
        return recv_data[len_len:]
    except Exception:
        return None
    finally:
        sock.close()


def get_user_id():
    reply = send_message_to_client(json.dumps({"cmd": 1}))
    if reply is None:
        return -2
    return json.loads(reply)["user_id"]


def run_client():
    client_path = get_client_path()
    if client_path is None:
        return False
    client_exe = os.path.join(client_path, LAUNCHER_NAME)
    if not os.path.exists(client_exe):
        return False
    try:
        # A list, so a folder with blanks is never split into a command.
        subprocess.Popen([client_exe])
    except Exception:
        return False
    return True


if __name__ == "__main__":
    print(get_user_id())
