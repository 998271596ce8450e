import json
import socket
import threading
import time

import pytest

import utils
import vendrel.client
import vendrel.core
from rpc_server import compact, fixed_reply, module_replies, prefixed, refused_port, silent

BRIDGES = {
    "core": vendrel.core.client_instance,
    "client": vendrel.client,
}


@pytest.fixture(params=sorted(BRIDGES))
def bridge(request):
    return BRIDGES[request.param]


@pytest.mark.parametrize("user_id", [-1, 0, 51234])
def test_user_id_comes_from_the_server(bridge, rpc_server, user_id):
    server = rpc_server(module_replies(user_id))
    assert bridge.get_user_id() == user_id
    assert server.requests == [b'0000000010{"cmd": 1}']


@pytest.mark.parametrize("reply, expected", [
    ([prefixed(b'{"user_id":7}')], 7),
    ([b'{"user_id":8,"ok":true}'], 8),
    ([b"0000000013", b'{"user_i', b'd":9}'], 9),
    ([b'{"user_id":', b"10}"], 10),
])
def test_prefixed_unprefixed_and_split_replies(bridge, rpc_server, reply, expected):
    rpc_server(fixed_reply(*reply))
    assert bridge.get_user_id() == expected


@pytest.mark.parametrize("reply", [[b""], [b"12345"], [b"not json"], [prefixed(b'{"ok":true}')]])
def test_unusable_replies_raise(bridge, rpc_server, reply):
    rpc_server(fixed_reply(*reply))
    with pytest.raises((ValueError, KeyError)):
        bridge.get_user_id()


@pytest.mark.parametrize("rpc_param", [None, "not base64!", utils.base64_encode("RPC8000RPC"),
                                       utils.base64_encode("RPC[port]RPC")])
def test_no_usable_port_gives_minus_two(bridge, registry, rpc_param):
    if rpc_param is not None:
        registry.set_rpc_param(rpc_param)
    assert bridge.get_user_id() == -2


def test_port_is_read_from_the_registry(bridge, registry):
    registry.set_rpc_param(utils.base64_encode("RPC[8000]RPC"))
    assert bridge.get_client_port() == 8000
    registry.set_rpc_param(utils.base64_encode("RPC8000RPC"))
    with pytest.raises(ValueError):
        bridge.get_client_port()


def test_a_refused_connection_gives_minus_two_at_once(bridge, registry):
    registry.publish_port(refused_port())
    started = time.monotonic()
    assert bridge.get_user_id() == -2
    assert time.monotonic() - started < 1.0


def test_a_silent_server_gives_minus_two_after_the_timeout(bridge, rpc_server, short_timeouts):
    rpc_server(silent)
    started = time.monotonic()
    assert bridge.get_user_id() == -2
    assert short_timeouts * 0.9 <= time.monotonic() - started < short_timeouts + 1.0


def test_a_reply_larger_than_one_read_arrives_whole(rpc_server):
    config = {"ok": True, "state": True, "message": "ok",
              "data": {"project_list": [{"project_name": "环境%d" % n, "project_id": n,
                                         "main_render": ["arnold 5"], "plugin_render": []}
                                        for n in range(2000)],
                       "project_group_list": [], "usable_hardware_list": []}}
    server = rpc_server(module_replies(5, config))
    assert len(compact(config)) > 10240
    assert vendrel.core.client_instance.get_render_config(2022) == config
    request = server.requests[0]
    assert int(request[:10]) == len(request) - 10
    assert json.loads(request[10:]) == {"cmd": 4, "application_type": 2,
                                        "application_version": utils.base64_encode("2022")}


def test_render_config_sends_the_version_as_text(rpc_server):
    server = rpc_server(module_replies(-1, {"message": "客户端未登录", "ok": True, "state": False}))
    assert vendrel.core.client_instance.get_render_config("2024") == {
        "message": "客户端未登录", "ok": True, "state": False}
    vendrel.core.client_instance.get_render_config(2024)
    assert server.requests[0] == server.requests[1]


def test_render_config_without_a_reply_raises(registry):
    registry.publish_port(refused_port())
    with pytest.raises(TypeError):
        vendrel.core.client_instance.get_render_config(2022)


@pytest.mark.parametrize("module", [vendrel.core, vendrel.client])
def test_a_reply_beyond_the_size_cap_is_cut(monkeypatch, rpc_server, module):
    monkeypatch.setattr(module, "REPLY_SIZE_CAP", 100)
    rpc_server(fixed_reply(prefixed(b'{"user_id":1,"pad":"' + b"x" * 500 + b'"}')))
    send = getattr(module, "client_instance", module).send_message_to_client
    assert len(send('{"cmd": 1}')) == 90


class TrackingSocket(socket.socket):
    """Records the sockets made on the test's own thread (not the fake server's)."""
    created = []

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        if threading.current_thread() is threading.main_thread():
            TrackingSocket.created.append(self)


@pytest.mark.parametrize("situation", ["answered", "refused", "silent", "no port"])
def test_sockets_are_closed_on_every_path(bridge, registry, rpc_server, short_timeouts, monkeypatch, situation):
    if situation == "answered":
        rpc_server(module_replies(3))
    elif situation == "refused":
        registry.publish_port(refused_port())
    elif situation == "silent":
        rpc_server(silent)
    monkeypatch.setattr(socket, "socket", TrackingSocket)
    TrackingSocket.created = []
    bridge.get_user_id()
    monkeypatch.undo()
    assert len(TrackingSocket.created) == 1
    assert TrackingSocket.created[0].fileno() == -1


class CountingRegistry(object):
    """Wraps the registry module and counts the keys it leaves open."""

    def __init__(self, real):
        self.real = real
        self.open_keys = 0

    def __getattr__(self, name):
        return getattr(self.real, name)

    def OpenKeyEx(self, *args):
        key = self.real.OpenKeyEx(*args)
        self.open_keys += 1
        return key

    def CloseKey(self, key):
        self.open_keys -= 1
        self.real.CloseKey(key)


@pytest.mark.parametrize("module, attribute", [(vendrel.core, "_winreg"), (vendrel.client, "reg")])
def test_registry_keys_are_closed_on_every_path(monkeypatch, registry, module, attribute):
    counting = CountingRegistry(getattr(module, attribute))
    monkeypatch.setattr(module, attribute, counting)
    registry.set_value("HKEY_LOCAL_MACHINE", "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion"
                       "\\Uninstall\\Vendrel", "DisplayName", "Vendrel")
    registry.set_value("HKEY_CURRENT_USER", "SOFTWARE\\Kestrune\\Vendrel", "Install_Dir", "x")
    bridge = getattr(module, "client_instance", module)
    bridge.get_client_path()
    with pytest.raises(OSError):
        bridge.get_client_port()
    assert counting.open_keys == 0


@pytest.mark.parametrize("display_icon", ["/opt/vendrel app/VendrelTrayDock", '"/opt/vendrel app/VendrelTrayDock"'])
def test_installation_folder_from_display_icon(registry, display_icon):
    registry.set_display_icon(display_icon)
    assert vendrel.core.Client.get_client_path() == ("/opt/vendrel app", "")
    assert vendrel.client.get_client_path() == "/opt/vendrel app"


def test_installation_folder_missing():
    folder, message = vendrel.core.Client.get_client_path()
    assert folder is None and message.startswith("获取客户端安装路径错误: ")
    assert vendrel.client.get_client_path() is None
