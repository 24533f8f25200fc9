"""Opens a Writer window in the office listening on the UNO connection argv[1] and dispatches
the command argv[2] from it, as its menu entry does."""
import sys
import time

import uno
from com.sun.star.connection import NoConnectException

connection, command = sys.argv[1], sys.argv[2]
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext(
    "com.sun.star.bridge.UnoUrlResolver", local)
deadline = time.monotonic() + 120
while True:
    try:
        context = resolver.resolve("uno:" + connection + ";urp;StarOffice.ComponentContext")
        break
    except NoConnectException:
        if time.monotonic() > deadline:
            sys.exit("the office did not answer on " + connection)
        time.sleep(0.2)
manager = context.ServiceManager
desktop = manager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
document = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, ())
frame = document.getCurrentController().getFrame()
helper = manager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", context)
helper.executeDispatch(frame, command, "_self", 0, ())
