"""Starts and stops a local S3 server (moto) with authentication on, for tests.

  moto_fixture.py start   starts the server, creates an IAM user with an s3:*
                          policy and an access key, writes the state file
  moto_fixture.py stop    stops the server named in the state file
  moto_fixture.py bucket NAME   creates a bucket with the fixture's key
  moto_fixture.py serve PORT    runs the server (started by "start")

The state file path comes from MOTO_STATE_FILE. With MOTO_REQUEST_LOG set to a
file, the server appends one JSON line per request to it: method, path, query,
headers (not the signature), body sizes, and the wall and CPU seconds the
server spent on it, to compare what two clients make the server do.
"""

import json
import os
import signal
import socket
import subprocess
import sys
import time
import urllib.request

REGION = "us-east-1"
# create_user, put_user_policy, create_access_key: the only calls made
# without a signature; everything after them must be signed.
UNSIGNED_SETUP_CALLS = 3


def fail(text):
    print("moto fixture: " + text, file=sys.stderr)
    sys.exit(1)


def need_moto():
    try:
        import boto3  # noqa: F401
        import moto  # noqa: F401
    except ImportError as error:
        fail("this python3 (%s) cannot import moto and boto3 (%s); run the tests with "
             "the interpreter that has them first on PATH" % (sys.executable, error))


def state_path():
    path = os.environ.get("MOTO_STATE_FILE")
    if not path:
        fail("MOTO_STATE_FILE is not set")
    return path


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_ready(endpoint, process, seconds=30):
    """True once the server answers; False when it exited first."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if process.poll() is not None:
            return False
        try:
            with urllib.request.urlopen(endpoint + "/moto-api/data.json", timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    stop_pid(process.pid)
    fail("moto server did not answer within %d s" % seconds)


def stop_pid(pid):
    try:
        os.killpg(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(50):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def start():
    need_moto()
    import boto3

    path = state_path()
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(path):
        # A previous run that was not cleaned up.
        try:
            with open(path, encoding="utf-8") as old:
                stop_pid(int(json.load(old)["pid"]))
        except (OSError, ValueError, KeyError):
            pass
        os.remove(path)

    env = dict(os.environ, INITIAL_NO_AUTH_ACTION_COUNT=str(UNSIGNED_SETUP_CALLS))
    # The free port can be taken by another process before the server binds
    # it (other suites start servers at the same time): then another port.
    for attempt in range(5):
        port = free_port()
        endpoint = "http://127.0.0.1:%d" % port
        log = open(os.path.join(folder, "moto.log"), "wb")
        process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "serve", str(port)],
            stdout=log, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        if wait_ready(endpoint, process):
            break
    else:
        fail("moto server exited with code %s" % process.returncode)
    try:
        iam = boto3.client("iam", endpoint_url=endpoint, region_name=REGION,
                           aws_access_key_id="setup", aws_secret_access_key="setup")
        iam.create_user(UserName="dock-tests")
        iam.put_user_policy(
            UserName="dock-tests", PolicyName="s3-all",
            PolicyDocument=json.dumps({"Version": "2012-10-17", "Statement": [
                {"Effect": "Allow", "Action": "s3:*", "Resource": "*"}]}))
        key = iam.create_access_key(UserName="dock-tests")["AccessKey"]
    except Exception as error:  # any failure leaves no server behind
        stop_pid(process.pid)
        fail("setting up the moto user failed: %s" % error)

    state = {"endpoint": endpoint, "access_key": key["AccessKeyId"],
             "secret_key": key["SecretAccessKey"], "region": REGION, "pid": process.pid}
    temp = path + ".tmp"
    with open(temp, "w", encoding="utf-8") as out:
        json.dump(state, out)
    os.replace(temp, path)
    print("moto fixture: server %d on %s" % (process.pid, endpoint))


def stop():
    path = state_path()
    try:
        with open(path, encoding="utf-8") as source:
            pid = int(json.load(source)["pid"])
    except (OSError, ValueError, KeyError):
        print("moto fixture: no running server recorded")
        return
    stop_pid(pid)
    os.remove(path)
    print("moto fixture: server %d stopped" % pid)


def bucket(name):
    need_moto()
    import boto3

    with open(state_path(), encoding="utf-8") as source:
        state = json.load(source)
    s3 = boto3.client("s3", endpoint_url=state["endpoint"], region_name=state["region"],
                      aws_access_key_id=state["access_key"],
                      aws_secret_access_key=state["secret_key"])
    s3.create_bucket(Bucket=name)


def serve(port):
    """moto checks signatures against werkzeug's request.url, which is an IRI:
    percent-escapes such as %2F in a query value or %E4 in a path come back
    decoded, so a request signed over the bytes it sent (as a real store
    checks it) would be refused. Let moto see the request target as sent."""
    need_moto()
    import werkzeug.wrappers.request as wrappers
    from werkzeug.sansio.utils import get_current_url

    def raw_url(self):
        raw = self.environ.get("RAW_URI") or self.environ.get("REQUEST_URI")
        if raw and raw.startswith("/"):
            return "%s://%s%s" % (self.scheme, self.host, raw)
        return get_current_url(self.scheme, self.host, self.root_path, self.path, self.query_string)

    wrappers.Request.url = property(raw_url)
    import moto.server
    if os.environ.get("MOTO_REQUEST_LOG"):
        run_simple = moto.server.run_simple
        moto.server.run_simple = lambda host, port, app, *args, **kwargs: run_simple(
            host, port, request_log(app, os.environ["MOTO_REQUEST_LOG"]), *args, **kwargs)
    moto.server.main(["-H", "127.0.0.1", "-p", port])


def request_log(app, path):
    """Wraps the server's WSGI app to log each request as one JSON line."""
    import threading

    out = open(path, "a", buffering=1, encoding="utf-8")
    lock = threading.Lock()

    def logged(environ, start_response):
        wall, cpu = time.time(), time.thread_time()
        body = b"".join(app(environ, start_response))
        record = {
            "start": round(wall, 3), "method": environ["REQUEST_METHOD"],
            "path": environ.get("PATH_INFO"), "query": environ.get("QUERY_STRING"),
            "sent": int(environ.get("CONTENT_LENGTH") or 0), "answered": len(body),
            "wall": round(time.time() - wall, 4), "cpu": round(time.thread_time() - cpu, 4),
            "headers": {name[5:].lower(): value for name, value in environ.items()
                        if name.startswith("HTTP_") and name != "HTTP_AUTHORIZATION"}}
        with lock:
            out.write(json.dumps(record) + "\n")
        return [body]

    return logged


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "start":
        start()
    elif command == "stop":
        stop()
    elif command == "bucket" and len(sys.argv) == 3:
        bucket(sys.argv[2])
    elif command == "serve" and len(sys.argv) == 3:
        serve(sys.argv[2])
    else:
        fail("usage: moto_fixture.py start | stop | bucket NAME | serve PORT")


if __name__ == "__main__":
    main()
