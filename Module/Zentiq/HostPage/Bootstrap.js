// Gives the page one entry into the host: TrayDock.invokeMethod(method, ...args).
// Calls made before the channel is up wait for it. The optional last
// function argument is not sent; it hears whether the host took the call.
(function () {
    if (window.TrayDock)
        return;
    var bridge = null;
    var connecting = false;
    var waiting = [];

    function send(call) {
        bridge.invokeMethod(call.method, call.args, function (taken) {
            if (call.answer)
                call.answer(taken);
        });
    }

    function connect() {
        // One channel per page: a second one would take over the transport
        // and the first one's answers.
        if (connecting || typeof qt === "undefined" || !qt.webChannelTransport)
            return;
        connecting = true;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.bridge;
            waiting.splice(0).forEach(send);
        });
    }

    window.TrayDock = {
        invokeMethod: function (method) {
            var args = Array.prototype.slice.call(arguments, 1);
            var answer = null;
            if (args.length > 0 && typeof args[args.length - 1] === "function")
                answer = args.pop();
            var call = { method: String(method), args: args, answer: answer };
            if (bridge)
                send(call);
            else
                waiting.push(call);
        }
    };

    connect();
    document.addEventListener("DOMContentLoaded", connect);
})();
