"""A loopback server that speaks the Vendrel module's local RPC framing."""
import json
import socket
import threading
import time

# Pause between the segments of a reply sent in pieces.
SEGMENT_PAUSE = 0.05


def compact(obj):
    return json.dumps(obj, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def prefixed(body):
    return b"%010d" % len(body) + body


def module_replies(user_id, render_config=None):
    """Replies as the Vendrel module gives them: command 1 prefixed, the others not."""
    def reply(request):
        command = json.loads(request).get("cmd")
        if command == 1:
            return [prefixed(compact({"is_login": user_id != -1, "ok": True, "user_id": user_id}))]
        if command == 4 and render_config is not None:
            return [compact(render_config)]
        return [compact({"error": "Unknow cmd", "ok": False})]
    return reply


def fixed_reply(*segments):
    return lambda request: list(segments)


def silent(request):
    return None


class FakeRpcServer(object):
    """reply(request text) gives the byte segments to send before closing, or
    None to keep the connection open without a word."""

    def __init__(self, reply):
        self.reply = reply
        self.requests = []
        self._held = []
        self._stopping = threading.Event()
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(8)
        self._listener.settimeout(0.05)
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._stopping.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self._handle(connection)

    def _handle(self, connection):
        connection.settimeout(2.0)
        data = b""
        try:
            while True:
                if len(data) >= 10:
                    try:
                        length = int(data[:10])
                    except ValueError:
                        length = 0
                    if len(data) >= 10 + length:
                        break
                chunk = connection.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        self.requests.append(data)
        segments = self.reply(data[10:].decode("utf-8"))
        if segments is None:
            self._held.append(connection)
            return
        try:
            for index, segment in enumerate(segments):
                if index:
                    time.sleep(SEGMENT_PAUSE)
                connection.sendall(segment)
        except OSError:
            pass  # the bridge stopped reading
        finally:
            connection.close()

    def stop(self):
        self._stopping.set()
        self._listener.close()
        self._thread.join(5)
        for connection in self._held:
            connection.close()


def refused_port():
    """A loopback port on which nothing listens."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port
