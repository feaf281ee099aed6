"""The collection's code checked the way ansible-test sanity checks a collection, without its
virtual environments (which need the network): validate-modules, pylint, pycodestyle and yamllint
with ansible-test's own settings, from Debian's packages."""

import os
import shutil
import subprocess
import tempfile
import unittest

import fleet

ANSIBLE_TEST = "/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity"
VALIDATE_MODULES = os.path.join(ANSIBLE_TEST, "validate-modules")
MODULES = ["plugins/modules/settings_info.py", "plugins/modules/settings.py"]
# The collection states no licence: that is for the project's owners to choose.
ACCEPTED = ["missing-gplv3-license"]
# validate-modules' option, given by the unique prefix that its parser accepts, that also loads
# each module's arguments and compares them with the module's documentation.
COMPARE_ARGUMENTS = "--arg"
# The version in galaxy.yml.
COLLECTION_VERSION = "1.0.0"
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


class SanityTest(unittest.TestCase):
    def test_validate_modules(self):
        rc, output = check(
            [fleet.PYTHON, os.path.join(VALIDATE_MODULES, "validate.py"), COMPARE_ARGUMENTS,
             "--collection", "ansible_collections/drusk/control", "--collection-version", COLLECTION_VERSION]
            + MODULES,
            PYTHONPATH=VALIDATE_MODULES, ANSIBLE_COLLECTIONS_PATH=WORK)
        findings = [line for line in output.splitlines()
                    if not any(accepted in line for accepted in ACCEPTED)]
        self.assertEqual(findings, [], output)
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
