"""Tells the program on the demo's own session bus where the desktop's accessibility bus is.

    a11y_bus.py ADDRESS IS_ENABLED SCREEN_READER_ENABLED      (the last two: true or false)

The toolkit looks for the accessibility bus through the session bus (the service org.a11y.Bus),
and the demo's session bus is a private one, so screen readers would not see the program. This
service answers there as the desktop's own does: GetAddress gives the desktop's accessibility
bus, and org.a11y.Status its state when the demo started. Prints "ready" once it owns the name;
ends with the bus.
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACES = """
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" name="address" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
</node>
"""


def main(argv):
    address = argv[0]
    status = {"IsEnabled": argv[1] == "true", "ScreenReaderEnabled": argv[2] == "true"}
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    loop = GLib.MainLoop()

    def method_call(connection, sender, path, interface, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("b", status[name])

    def bus_acquired(connection, name):
        for interface in node.interfaces:
            connection.register_object("/org/a11y/bus", interface, method_call, get_property, None)

    def name_acquired(connection, name):
        print("ready", flush=True)

    def name_lost(connection, name):
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE,
                     bus_acquired, name_acquired, name_lost)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
