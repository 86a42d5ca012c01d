"""What the script-driven tests share: the failures gathered as they are
found, and a host path as a Windows program under Wine sees it."""

failures = []


def check(cond, what):
    """Records and prints a failure when cond does not hold."""
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def win_path(path, windows):
    """path as the program under test sees it: under Wine the Unix root is
    drive Z:."""
    return "Z:" + path.replace("/", "\\") if windows else path
