# -*- coding: utf-8 -*-
# Bridge from a Maya session to the running Vendrel client: finds the
# installation, asks the client over its local socket, starts the launcher
# when no client answers, and offers a few Maya dialogs.
from __future__ import print_function

import json
import os
import socket
import subprocess
import time

import utils
from maya import cmds

try:
    import _winreg
except Exception:
    try:
        import winreg as _winreg
    except Exception:
        from vendrel import winreg_compat as _winreg

HOST = "127.0.0.1"
# Seconds allowed for connecting, sending and the whole reply.
SOCKET_TIMEOUT = 2.0
# A reply longer than this is cut, which its decoding then reports.
REPLY_SIZE_CAP = 16 * 1024 * 1024
APPLICATION_TYPE_MAYA = 2
UNINSTALL_KEY = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vendrel"
RPC_KEY = "Software\\Kestrune\\Vendrel"
LAUNCHER_NAME = "VendrelClient.exe" if os.name == "nt" else "VendrelClient"

_clock = getattr(time, "monotonic", time.time)


def _receive_reply(sock):
    # The server closes the connection after its reply; read up to that.
    deadline = _clock() + SOCKET_TIMEOUT
    chunks = []
    size = 0
    while size < REPLY_SIZE_CAP:
        remaining = deadline - _clock()
        if remaining <= 0:
            raise socket.timeout("timed out")
        sock.settimeout(remaining)
        chunk = sock.recv(min(65536, REPLY_SIZE_CAP - size))
        if not chunk:
            break
        chunks.append(chunk)
        size += len(chunk)
    return b"".join(chunks)


class Client(object):

    def __init__(self):
        pass

    @staticmethod
    def get_client_path():
        try:
            key = _winreg.OpenKeyEx(_winreg.HKEY_LOCAL_MACHINE, UNINSTALL_KEY)
            try:
                data = _winreg.QueryValueEx(key, "DisplayIcon")[0]
            finally:
                _winreg.CloseKey(key)
            install_path = os.path.dirname(data).replace('"', "")
            return install_path, ""
        except Exception as e:
            return None, "获取客户端安装路径错误: %s" % e

    @staticmethod
    def get_client_port():
        key = _winreg.OpenKeyEx(_winreg.HKEY_CURRENT_USER, RPC_KEY)
        try:
            data = _winreg.QueryValueEx(key, "RPC_PARAM")[0]
        finally:
            _winreg.CloseKey(key)
        port_string = utils.base64_decode(data)
        return int(port_string[port_string.index("[") + 1:port_string.index("]")])

    def send_message_to_client(self, msg):
        frame = "%010d%s" % (len(msg), msg)
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.settimeout(SOCKET_TIMEOUT)
        try:
            port = self.get_client_port()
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

    def get_user_id(self):
        reply = self.send_message_to_client(json.dumps({"cmd": 1}))
        if reply is None:
            return -2
        return json.loads(reply)["user_id"]

    def get_render_config(self, maya_version):
        msg = json.dumps({
            "cmd": 4,
            "application_type": APPLICATION_TYPE_MAYA,
            "application_version": utils.base64_encode(str(maya_version)),
        })
        return json.loads(self.send_message_to_client(msg))

    def lunch_client(self):
        client_path, msg = self.get_client_path()
        if client_path is None:
            return False, msg
        client_exe = client_path.replace("/", os.sep) + os.sep + LAUNCHER_NAME
        if not os.path.exists(client_exe):
            return False, "客户端启动程序不存在: %s" % client_exe
        try:
            # A list, so a folder with blanks is never split into a command.
            subprocess.Popen([client_exe])
        except Exception as e:
            return False, "启动客户端错误: %s" % e
        return True, "客户端已启动,请登录客户端后操作"

    def check_login(self):
        user_id = self.get_user_id()
        if user_id == -2:
            return False, self.lunch_client()[1]
        if user_id == -1:
            return False, "请登录客户端后操作"
        return True, ""


client_instance = Client()


class GUI(object):

    def __init__(self):
        pass

    @staticmethod
    def mbox(msg):
        cmds.confirmDialog(title="提示", message="%s    " % msg, button=["确定"],
                           cancelButton="确定", icon="information")

    @staticmethod
    def qbox(msg):
        result = cmds.confirmDialog(title="提示", message=msg, button=["确定", "取消"],
                                    defaultButton="确定", cancelButton="取消",
                                    dismissString="取消")
        if result == "确定":
            return True
        if result == "取消":
            return False
        return None

    @staticmethod
    def close_window(name):
        if cmds.window(name, query=True, exists=True):
            try:
                cmds.deleteUI(name)
            except Exception as e:
                print(e)


gui_instance = GUI()
