import os

import pytest

import vendrel.client
import vendrel.core
from rpc_server import module_replies, refused_port

client_instance = vendrel.core.client_instance


def test_check_login_starts_the_launcher_once_when_no_client_runs(launcher, registry):
    registry.publish_port(refused_port())
    assert client_instance.check_login() == (False, "客户端已启动,请登录客户端后操作")
    assert launcher.starts() == 1


@pytest.mark.parametrize("user_id, expected", [(-1, (False, "请登录客户端后操作")), (0, (True, "")), (42, (True, ""))])
def test_check_login_with_a_running_client_starts_nothing(launcher, rpc_server, user_id, expected):
    rpc_server(module_replies(user_id))
    assert client_instance.check_login() == expected
    assert launcher.starts(wait=0.3) == 0


def test_check_login_passes_launcher_problems_on(launcher, registry):
    os.remove(launcher.program)
    assert client_instance.check_login() == (False, "客户端启动程序不存在: " + launcher.program)
    os.remove(registry.hive_file("HKEY_LOCAL_MACHINE"))
    ok, message = client_instance.check_login()
    assert not ok and message.startswith("获取客户端安装路径错误: ")


def test_a_launcher_that_cannot_start_is_reported(launcher):
    os.chmod(launcher.program, 0o644)
    ok, message = client_instance.lunch_client()
    assert not ok and message.startswith("启动客户端错误: ")
    assert vendrel.client.run_client() is False


def test_run_client(launcher):
    assert vendrel.client.run_client() is True
    assert launcher.starts() == 1
    os.remove(launcher.program)
    assert vendrel.client.run_client() is False


def test_run_client_without_an_uninstall_entry_starts_nothing(tmp_path):
    assert vendrel.client.run_client() is False
    assert client_instance.lunch_client()[0] is False
