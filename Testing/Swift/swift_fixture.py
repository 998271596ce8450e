"""Starts and stops a one-node Swift cluster with its S3 layer, for tests.

  swift_fixture.py start   writes rings and configs into a private folder
                           next to the state file, starts memcached and the
                           account, container, object and proxy servers on
                           loopback, waits until a signed S3 request works
                           and writes the state file
  swift_fixture.py stop    ends the servers named in the state file and
                           removes the private folder
  swift_fixture.py serve KIND CONF   runs one server (started by "start")

Run it with the interpreter that has Debian's python3-swift (/usr/bin/python3).
The state file path comes from SWIFT_STATE_FILE; it has the same keys as the
moto fixture's, so a test reads either store the same way. The S3 key is the
tempauth user "test:tester" with a secret made for each run.

Swift reads swift.conf from /etc/swift unless told otherwise and has no
environment variable for it, so "serve" points it at the private folder
before the servers load (and keeps their logs off syslog: a log file there).
"""

import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

REGION = "us-east-1"
ACCOUNT, USER = "test", "tester"
SERVERS = ("account", "container", "object", "proxy")
# Every process of the cluster, each with a port, a log and a pid.
KINDS = ("memcache",) + SERVERS
READY_SECONDS = 30


def fail(text):
    print("swift fixture: " + text, file=sys.stderr)
    sys.exit(1)


def need_swift():
    try:
        import swift.common.middleware.s3api.s3api  # noqa: F401
        import swift.common.ring  # noqa: F401
        import swift.common.wsgi  # noqa: F401
        import swift.obj.server  # noqa: F401
        import swift.proxy.server  # noqa: F401
    except ImportError as error:
        fail("this python3 (%s) cannot import Swift (%s); install the packages named in "
             "scripts/install-deps (swift-proxy, swift-account, swift-container, swift-object)"
             % (sys.executable, error))
    for program in ("memcached", "curl"):
        if not shutil.which(program):
            fail("%s is missing; install it with scripts/install-deps" % program)


def state_path():
    path = os.environ.get("SWIFT_STATE_FILE")
    if not path:
        fail("SWIFT_STATE_FILE is not set")
    return os.path.abspath(path)


def private_folder(path):
    return os.path.join(os.path.dirname(path), "cluster")


def free_ports(count):
    probes = []
    try:
        for _ in range(count):
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            probes.append(probe)
        return [probe.getsockname()[1] for probe in probes]
    finally:
        for probe in probes:
            probe.close()


def alive(pid):
    """An exited process that nobody has reaped yet counts as gone."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def stop_pids(pids):
    """Each server made itself a session leader: end each one's group."""
    for pid in pids:
        try:
            os.killpg(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.time() + 5
    for pid in pids:
        while time.time() < deadline:
            if not alive(pid):
                break
            time.sleep(0.05)
        else:
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def write_rings(folder, ports):
    from swift.common.ring import RingBuilder

    for kind in ("account", "container", "object"):
        builder = RingBuilder(10, 1, 1)
        builder.add_dev({"id": 0, "region": 1, "zone": 1, "weight": 1.0, "ip": "127.0.0.1",
                         "port": ports[kind], "device": "d1"})
        builder.rebalance()
        builder.get_ring().save(os.path.join(folder, "%s.ring.gz" % kind))


def write_configs(folder, ports, secret):
    devices = os.path.join(folder, "devices")
    os.makedirs(os.path.join(devices, "d1"), exist_ok=True)
    write(folder, "swift.conf", """
[swift-hash]
swift_hash_path_prefix = %s
swift_hash_path_suffix = %s

[storage-policy:0]
name = Policy-0
default = yes
""" % (secrets.token_hex(8), secrets.token_hex(8)))
    common = """
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = %%d
workers = 0
swift_dir = %s
devices = %s
mount_check = false
disable_fallocate = true
fallocate_reserve = 0
log_name = %%s
""" % (folder, devices)
    for kind in ("account", "container", "object"):
        write(folder, "%s-server.conf" % kind, common % (ports[kind], kind) + """
[pipeline:main]
pipeline = %s-server

[app:%s-server]
use = egg:swift#%s
""" % (kind, kind, kind))
    # Multipart uploads need slo after s3api; s3api comes just before the
    # auth it asks. Without memcache the proxy asks the account and container
    # servers again on every request, which makes a thousand uploads slow.
    write(folder, "proxy-server.conf", common % (ports["proxy"], "proxy") + """
[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats bulk s3api tempauth copy slo dlo proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true

[filter:s3api]
use = egg:swift#s3api
location = %s

[filter:tempauth]
use = egg:swift#tempauth
user_%s_%s = %s .admin

[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:%d

[filter:catch_errors]
use = egg:swift#catch_errors

[filter:gatekeeper]
use = egg:swift#gatekeeper

[filter:healthcheck]
use = egg:swift#healthcheck

[filter:proxy-logging]
use = egg:swift#proxy_logging

[filter:listing_formats]
use = egg:swift#listing_formats

[filter:bulk]
use = egg:swift#bulk

[filter:copy]
use = egg:swift#copy

[filter:slo]
use = egg:swift#slo

[filter:dlo]
use = egg:swift#dlo
""" % (REGION, ACCOUNT, USER, secret, ports["memcache"]))


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        out.write(text.lstrip())


def launch(folder, ports):
    """Starts memcached and the four servers; their processes."""
    processes = []
    for kind in KINDS:
        if kind == "memcache":
            command = ["memcached", "-l", "127.0.0.1", "-p", str(ports[kind]), "-U", "0", "-m", "32", "-t", "1"]
            if os.geteuid() == 0:
                command += ["-u", "root"]  # it refuses root otherwise
        else:
            command = [sys.executable, os.path.abspath(__file__), "serve", kind,
                       os.path.join(folder, "%s-server.conf" % kind)]
        log = open(os.path.join(folder, "%s.log" % kind), "wb")
        processes.append(subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                          stderr=subprocess.STDOUT, start_new_session=True))
        log.close()
    return processes


def listens(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def answers(url):
    try:
        with urllib.request.urlopen(url, timeout=1) as reply:
            return reply.status == 200
    except OSError:
        return False


def signed_bucket(folder, endpoint, secret, name):
    """Creates a bucket with curl's own SigV4 signer: the S3 layer, the auth
    and every server behind them take part. None when it worked, else the
    reason and whether trying again may help. The key holds a colon, which
    --user would split at: a netrc file in the private folder hands it over
    whole (and keeps the secret off the command line)."""
    netrc = os.path.join(folder, "netrc")
    with open(os.open(netrc, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
        out.write("machine 127.0.0.1 login %s:%s password %s\n" % (ACCOUNT, USER, secret))
    run = subprocess.run(
        ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-X", "PUT",
         "--aws-sigv4", "aws:amz:%s:s3" % REGION, "--netrc-file", netrc,
         "-H", "x-amz-content-sha256: UNSIGNED-PAYLOAD", "--max-time", "5",
         "%s/%s" % (endpoint, name)],
        capture_output=True, text=True)
    # 409: made by an earlier try whose answer came late; signed all the same.
    if run.returncode == 0 and run.stdout in ("200", "409"):
        return None, False
    problem = "curl exit %d, HTTP %s %s" % (run.returncode, run.stdout, run.stderr.strip())
    # Not yet listening behind the proxy: 503; a refused signature: 403.
    return problem, run.returncode != 0 or run.stdout.startswith("5")


def wait_ready(folder, ports, secret, processes):
    """None once the cluster takes a signed S3 request; else why not and
    whether other ports may help (a server that could not bind its own)."""
    deadline = time.time() + READY_SECONDS
    endpoint = "http://127.0.0.1:%d" % ports["proxy"]
    waiting = list(KINDS)
    healthy = False
    last = "no answer"
    while time.time() < deadline:
        for kind, process in zip(KINDS, processes):
            if process.poll() is not None:
                return "the %s server exited with code %s" % (kind, process.returncode), True
        # Asked before the servers behind it listen, the proxy would count
        # them as failing and leave them out for a minute.
        waiting = [kind for kind in waiting if not listens(ports[kind])]
        if not waiting and not healthy:
            healthy = answers(endpoint + "/healthcheck")
        if healthy:
            last, again = signed_bucket(folder, endpoint, secret, "swift-fixture-ready")
            if last is None:
                return None, False
            if not again:
                return "a signed S3 request was refused (%s)" % last, False
        time.sleep(0.05)
    return "not ready within %d s (%s)" % (READY_SECONDS, last), False


def tail(folder):
    text = []
    for kind in KINDS:
        try:
            with open(os.path.join(folder, "%s.log" % kind), encoding="utf-8", errors="replace") as log:
                lines = log.read().splitlines()[-15:]
        except OSError:
            continue
        text.append("--- %s.log\n%s" % (kind, "\n".join(lines)))
    return "\n".join(text)


def start():
    began = time.monotonic()
    need_swift()
    path = state_path()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    stop_recorded(path)
    folder = private_folder(path)
    secret = secrets.token_urlsafe(24)
    # A free port can be taken by another process before a server binds it
    # (other suites start servers at the same time): then other ports.
    for _ in range(3):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder, mode=0o700)
        os.chmod(folder, 0o700)
        ports = dict(zip(KINDS, free_ports(len(KINDS))))
        write_rings(folder, ports)
        write_configs(folder, ports, secret)
        endpoint = "http://127.0.0.1:%d" % ports["proxy"]
        processes = launch(folder, ports)
        problem, again = wait_ready(folder, ports, secret, processes)
        if problem is None:
            break
        logs = tail(folder)
        stop_pids([process.pid for process in processes])
        if not again:
            break
    if problem is not None:
        shutil.rmtree(folder, ignore_errors=True)
        fail("the cluster did not start: %s\n%s" % (problem, logs))

    pids = [process.pid for process in processes]
    state = {"endpoint": endpoint, "access_key": "%s:%s" % (ACCOUNT, USER), "secret_key": secret,
             "region": REGION, "pid": pids[KINDS.index("proxy")], "pids": pids, "folder": folder}
    temp = path + ".tmp"
    with open(os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w", encoding="utf-8") as out:
        json.dump(state, out)
    os.chmod(temp, 0o600)
    os.replace(temp, path)
    print("swift fixture: proxy %d on %s, ready after %.1f s" % (state["pid"], endpoint, time.monotonic() - began))


def stop_recorded(path):
    """Ends what the state file names; False when it names nothing."""
    try:
        with open(path, encoding="utf-8") as source:
            state = json.load(source)
        pids = [int(pid) for pid in state["pids"]]
    except (OSError, ValueError, KeyError, TypeError):
        shutil.rmtree(private_folder(path), ignore_errors=True)
        return False
    stop_pids(pids)
    shutil.rmtree(private_folder(path), ignore_errors=True)
    os.remove(path)
    return True


def stop():
    path = state_path()
    if stop_recorded(path):
        print("swift fixture: cluster stopped")
    else:
        print("swift fixture: no running cluster recorded")


def serve(kind, conf):
    """One server, reading swift.conf from the folder of its config."""
    import logging

    from swift.common import utils
    utils.set_swift_dir(os.path.dirname(conf))

    class NoSyslog(logging.Handler):
        def __init__(self, *args, **kwargs):
            super().__init__()

        def emit(self, record):
            pass

    # Logs go to the console handler (this process's stderr, the log file).
    utils.ThreadSafeSysLogHandler = NoSyslog
    # Nothing here has to outlive a power cut; syncing every object to disk
    # in the one server process made a thousand small uploads take seconds.
    if kind == "object":
        for name in ("fsync", "fdatasync", "fsync_dir"):
            setattr(utils, name, lambda *args, **kwargs: None)
    from swift.common import constraints, storage_policy
    constraints.reload_constraints()
    storage_policy.reload_storage_policies()
    from swift.common.wsgi import run_wsgi
    sys.exit(run_wsgi(conf, "%s-server" % kind, verbose=True))


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "start":
        start()
    elif command == "stop":
        stop()
    elif command == "serve" and len(sys.argv) == 4 and sys.argv[2] in SERVERS:
        serve(sys.argv[2], sys.argv[3])
    else:
        fail("usage: swift_fixture.py start | stop | serve KIND CONF")


if __name__ == "__main__":
    main()
