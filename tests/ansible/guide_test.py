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


def guide_commands(word):
    """The lines of the guide's shell blocks that hold `word`."""
    with open(os.path.join(fleet.SOURCE_DIR, "docs", "many-boards.md"), encoding="utf-8") as f:
        blocks = re.findall(r"\n```sh\n(.*?)```\n", f.read(), re.S)
    return [line for block in blocks for line in block.splitlines() if word in line]


class LintTest(unittest.TestCase):
    """ansible-lint as the guide runs it, on the collection installed as the guide installs it,
    in a home of its own."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="home-", dir=INSTALLED.work)
        repository = tempfile.mkdtemp(prefix="repository-", dir=INSTALLED.work)
        shutil.copytree(os.path.join(fleet.SOURCE_DIR, "ansible"),
                        os.path.join(repository, "ansible"))
        for command in guide_commands("ansible-galaxy collection"):
            done = cls.shell(command, repository)
            if done.returncode != 0:
                raise AssertionError(command + ":\n" + done.stdout + done.stderr)

    @classmethod
    def shell(cls, command, directory):
        env = dict((k, v) for k, v in os.environ.items() if not k.startswith("ANSIBLE_"))
        env.update(HOME=cls.home, NO_COLOR="1")
        return fleet.run(["/bin/bash", "-c", command], env, cwd=directory)

    def lint(self, directory, *paths):
        """Runs the guide's ansible-lint command on `paths` instead of boards.yml."""
        command = guide_commands("ansible-lint")[0].replace(" boards.yml", "")
        return self.shell(" ".join([command] + list(paths)), directory)

    def assertClean(self, done):
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertNotIn("WARNING", done.stderr)

    def test_the_collection_is_clean(self):
        collection = os.path.join(INSTALLED.work, "collection")
        shutil.copytree(os.path.join(fleet.SOURCE_DIR, "ansible"), collection)
        self.assertClean(self.lint(collection))

    def test_the_guide_playbooks_are_clean(self):
        directory = tempfile.mkdtemp(prefix="playbooks-", dir=INSTALLED.work)
        self.assertClean(self.lint(directory, *sorted(write_playbooks(directory).values())))

    def test_a_misspelt_option_fails_as_the_guide_shows(self):
        directory = tempfile.mkdtemp(prefix="misspelt-", dir=INSTALLED.work)
        path = write_playbooks(directory)["boards.yml"]
        with open(path, encoding="utf-8") as f:
            playbook = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(playbook.replace("console: ttyS0", "consol: ttyS0"))
        done = self.lint(directory, "boards.yml")
        self.assertNotEqual(done.returncode, 0)
        with open(os.path.join(fleet.SOURCE_DIR, "docs", "many-boards.md"), encoding="utf-8") as f:
            shown = re.search(r"\n```text\n(args\[module\].*?)```\n", f.read(), re.S).group(1)
        self.assertIn(shown, done.stdout)


if __name__ == "__main__":
    unittest.main()
