# Drives the compiled DCC bridge against the running server and prints what
# it got as one JSON line. Arguments: the folder of the compiled modules and
# the folder of the bridge's test fakes (utils, maya).
import json
import sys

sys.path[0:0] = [sys.argv[1], sys.argv[2]]

import vendrel.client  # noqa: E402
import vendrel.core  # noqa: E402

result = {
    "client_module": vendrel.client.__file__,
    "core_module": vendrel.core.__file__,
    "port": vendrel.core.Client.get_client_port(),
    "user_id": vendrel.client.get_user_id(),
    "login": list(vendrel.core.client_instance.check_login()),
    "render_config": vendrel.core.client_instance.get_render_config(2024),
}
print(json.dumps(result, ensure_ascii=True))
