"""The collection checked as ansible-test sanity checks it: ansible-test itself runs the tests that
need no virtual environment of their own, and the others (validate-modules, pylint, pycodestyle and
yamllint, whose environments need the network) run with ansible-test's own settings from Debian's
packages, their findings filtered by the collection's ignore file as ansible-test filters them."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import fleet

ANSIBLE_TEST = "/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity"
VALIDATE_MODULES = os.path.join(ANSIBLE_TEST, "validate-modules")
MODULES = ["plugins/modules/settings_info.py", "plugins/modules/settings.py"]
# A finding of validate-modules: "path:line:column: E<code> message".
FINDING = re.compile(r"([^:]+):[0-9]+:[0-9]+: [EW](\S+) ")
# The ignore file that ansible-test reads for Debian's ansible-core.
IGNORE_FILE = "tests/sanity/ignore-2.14.txt"
# ansible-test's sanity tests that run without a virtual environment of their own.
OFFLINE_TESTS = [
    "action-plugin-docs", "compile", "empty-init", "future-import-boilerplate", "ignores",
    "line-endings", "metaclass-boilerplate", "no-assert", "no-basestring", "no-dict-iteritems",
    "no-dict-iterkeys", "no-dict-itervalues", "no-get-exception", "no-illegal-filenames",
    "no-main-display", "no-smart-quotes", "no-unicode-literals", "replace-urlopen", "shebang",
    "symlinks", "use-argspec-type-path", "use-compat-six",
]
# validate-modules' option, given by the unique prefix that its parser accepts, that also loads
# each module's arguments and compares them with the module's documentation.
COMPARE_ARGUMENTS = "--arg"
# The version in galaxy.yml.
COLLECTION_VERSION = "1.1.0"
# The work directory and the collection's copy in it, where ansible-test's tools expect it.
WORK = None
COLLECTION = None


def setUpModule():
    global WORK, COLLECTION
    WORK = tempfile.mkdtemp(prefix="drusk-ansible-sanity-")
    COLLECTION = os.path.join(WORK, "ansible_collections", "drusk", "control")
    shutil.copytree(os.path.join(fleet.SOURCE_DIR, "ansible"), COLLECTION)


def tearDownModule():
    shutil.rmtree(WORK)


def check(args, **env):
    done = subprocess.run(args, cwd=COLLECTION, env=dict(os.environ, **env), capture_output=True,
                          text=True, check=False)
    return done.returncode, done.stdout + done.stderr


def ignored(test):
    """The findings of `test` that the collection's ignore file accepts, as (path, code). The
    collection states no licence, which is for the project's owners to choose, so it accepts
    validate-modules' finding that the GPLv3 header is missing."""
    with open(os.path.join(COLLECTION, IGNORE_FILE), encoding="utf-8") as f:
        entries = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return set((path, code.split(":", 1)[1]) for path, code in entries
               if code.split(":", 1)[0] == test)


class SanityTest(unittest.TestCase):
    def test_ansible_test_runs_its_own_tests(self):
        home = os.path.join(WORK, "home")
        rc, output = check(["ansible-test", "sanity", "--local", "--python", "3.11"]
                           + [word for test in OFFLINE_TESTS for word in ("--test", test)],
                           HOME=home)
        self.assertEqual(rc, 0, output)

    def test_validate_modules(self):
        rc, output = check(
            [fleet.PYTHON, os.path.join(VALIDATE_MODULES, "validate.py"), COMPARE_ARGUMENTS,
             "--collection", "ansible_collections/drusk/control", "--collection-version", COLLECTION_VERSION]
            + MODULES,
            PYTHONPATH=VALIDATE_MODULES, ANSIBLE_COLLECTIONS_PATH=WORK)
        # ansible-test fails on any finding that the ignore file does not accept, and on an entry
        # of it that no finding needs.
        findings = set(FINDING.match(line).groups() for line in output.splitlines())
        self.assertEqual(findings, ignored("validate-modules"), output)
        self.assertIn(rc, (0, 3), output)

    def test_pylint(self):
        rc, output = check(
            [fleet.PYTHON, "-m", "pylint", "--rcfile",
             os.path.join(ANSIBLE_TEST, "pylint", "config", "collection.cfg"), "plugins"],
            PYTHONPATH=WORK)
        self.assertEqual(rc, 0, output)

    def test_pycodestyle(self):
        with open(os.path.join(ANSIBLE_TEST, "pep8", "current-ignore.txt"), encoding="utf-8") as f:
            ignore = ",".join(f.read().split())
        rc, output = check([fleet.PYTHON, "-m", "pycodestyle", "--max-line-length", "160",
                            "--ignore", ignore, "plugins"])
        self.assertEqual(rc, 0, output)

    def test_yamllint(self):
        rc, output = check(
            [fleet.PYTHON, "-m", "yamllint", "-d",
             "{extends: default, rules: {line-length: {max: 160}, document-start: disable}}",
             "galaxy.yml", "meta/runtime.yml", "changelogs/changelog.yaml"])
        self.assertEqual(rc, 0, output)


if __name__ == "__main__":
    unittest.main()
