"""The playbooks of the guide to many boards (docs/many-boards.md), run word for word on simulated
boards, and ansible-lint on them and on the collection."""

import json
import os
import re
import shutil
import tempfile
import unittest

import fleet

# The collection, installed for this module's tests.
INSTALLED = fleet.InstalledCollection("drusk-ansible-guide-")
setUpModule = INSTALLED.set_up
tearDownModule = INSTALLED.tear_down


def guide_files():
    """The files that the guide to many boards shows, by the name in their first line
    ("# backup.yml"), and its sample backup as "backup.json"."""
    with open(os.path.join(fleet.SOURCE_DIR, "docs", "many-boards.md"), encoding="utf-8") as f:
        text = f.read()
    files = {}
    for language, body in re.findall(r"\n```(\w+)\n(.*?)```\n", text, re.S):
        name = re.match(r"# ([\w.]+)", body)
        if name:
            files[name.group(1)] = body
        elif language == "json":
            files["backup.json"] = body
    return files


def write_playbooks(directory):
    """Writes the guide's playbooks into `directory`; gives their paths by name."""
    paths = {}
    for name, body in guide_files().items():
        if name.endswith(".yml"):
            paths[name] = os.path.join(directory, name)
            with open(paths[name], "w", encoding="utf-8") as f:
                f.write(body)
    return paths


class GuideTest(unittest.TestCase):
    maxDiff = None

    def playbook(self, boards, path, *options):
        run = boards.run_playbook(path, *options)
        self.assertEqual(run.rc, 0, run.output)
        self.assertNotIn("WARNING", run.output)
        return run

    def test_the_playbooks_work_as_written(self):
        boards = INSTALLED.new_fleet("guide", 3)
        first, second, edited = boards.boards
        stock = first.read("boot/druskEnv.txt")
        fleet.edit_overlays(lambda line: line.replace(" spi1", ""))(edited)
        playbooks = write_playbooks(boards.directory)
        self.assertEqual(sorted(playbooks), ["backup.yml", "boards.yml", "restore.yml"])

        os.mkdir(os.path.join(boards.directory, "backup"))
        self.playbook(boards, playbooks["backup.yml"])
        with open(os.path.join(boards.directory, "backup", first.name + ".json"),
                  encoding="utf-8") as f:
            self.assertEqual(f.read(), guide_files()["backup.json"])

        before = boards.snapshots()
        checked = self.playbook(boards, playbooks["boards.yml"], "--check", "--diff")
        self.assertEqual(boards.snapshots(), before)
        applied = self.playbook(boards, playbooks["boards.yml"], "--diff")
        settled = boards.snapshots()
        again = self.playbook(boards, playbooks["boards.yml"], "--diff")
        self.assertEqual(boards.snapshots(), settled)
        for board in boards.boards:
            with self.subTest(board=board.name):
                self.assertEqual(checked.task("Set up the board")[board.name]["status"], "changed")
                self.assertEqual(applied.task("Set up the board")[board.name]["status"], "changed")
                self.assertEqual(applied.task("Reboot the boards whose boot environment changed")
                                 [board.name]["status"], "changed")
                # The reboot emptied /run, and with it the note that a reboot is due.
                self.assertEqual(os.listdir(board.path("run")), [])
                self.assertIn(board.name + " : ok=1 changed=0 unreachable=0 failed=0 skipped=1",
                              " ".join(again.output.split()))
                self.assertEqual(board.overlays(), "1368GHz profile-ver1 uart3 spi1 pwm1 "
                                 "i2c1-fast-mode i2c2-fast-mode")

        second.output("set-console", "tty1")
        second.output("set-pinout", "3")
        others = dict((board.name, board.snapshot()) for board in (first, edited))
        restored = self.playbook(boards, playbooks["restore.yml"], "--limit", second.name)
        self.assertEqual(restored.task("Restore the settings")[second.name]["status"], "changed")
        self.assertEqual(sorted(restored.task("Restore the settings")), [second.name])
        self.assertEqual(dict((board.name, board.snapshot()) for board in (first, edited)), others)
        self.assertEqual(second.read("boot/druskEnv.txt"), stock)
        with open(os.path.join(boards.directory, "backup", second.name + ".json"),
                  encoding="utf-8") as f:
            backup = json.load(f)
        self.assertEqual(second.output("get-console"), backup["console"] + "\n")
        self.assertEqual(second.output("get-pinout"), backup["pinout"] + "\n")


class LintTest(unittest.TestCase):
    """ansible-lint, offline, with a home of its own for its cache."""

    def lint(self, directory, *paths):
        home = tempfile.mkdtemp(prefix="home-", dir=INSTALLED.work)
        # Named down to ansible_collections, the installed collection is found also by the
        # loader that ansible-lint sets up to check the modules' arguments.
        installed = os.path.join(INSTALLED.env["ANSIBLE_HOME"], "collections",
                                 "ansible_collections")
        env = dict(INSTALLED.env, HOME=home, ANSIBLE_COLLECTIONS_PATH=installed)
        done = fleet.run(["ansible-lint", "--offline", "--nocolor", "-p"] + list(paths), env,
                         cwd=directory)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertNotIn("WARNING", done.stderr)

    def test_the_collection_is_clean(self):
        collection = os.path.join(INSTALLED.work, "collection")
        shutil.copytree(os.path.join(fleet.SOURCE_DIR, "ansible"), collection)
        self.lint(collection)

    def test_the_guide_playbooks_are_clean(self):
        directory = tempfile.mkdtemp(prefix="playbooks-", dir=INSTALLED.work)
        self.lint(directory, *sorted(write_playbooks(directory).values()))


if __name__ == "__main__":
    unittest.main()
