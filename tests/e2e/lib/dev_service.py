"""What the Python drivers of the end-to-end tests share besides their
terminal: the reference service (its URL in DOVREL_API_URL), told how to
answer next and asked how many chats it served, and how a driver fails."""
import json
import os
import sys
import urllib.request

URL = os.environ["DOVREL_API_URL"]


def knobs(settings):
    """Tells the reference service how to answer next."""
    request = urllib.request.Request(URL + "/_dev/knobs", json.dumps(settings).encode(),
                                     {"Content-Type": "application/json"})
    urllib.request.urlopen(request).read()


def chats():
    """Chat requests the service has answered so far."""
    with urllib.request.urlopen(URL + "/_dev/stats") as r:
        return json.load(r)["chats"]


def fail(term, message):
    """Ends the driver with `message` and what the terminal shows."""
    print("FAIL: %s\n%s" % (message, term.dump()), file=sys.stderr)
    sys.exit(1)
