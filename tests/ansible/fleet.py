"""Simulated boards on this machine and real ansible-playbook runs against them.

Each board is a copy of examples/board under its own root directory, with an empty /run; a small
wrapper script per board, named drusk-control, runs the test-only drusk-control-rooted on that
root. The boards are reached through the connection plugin `board` (connection_plugins/board.py),
which gives each board's commands its root and its drusk-control. The collection is built into a
tarball and installed from it, as a user would.

The environment names the rooted executable (DRUSK_ROOTED_EXE) and the source tree
(DRUSK_SOURCE_DIR)."""

import glob
import json
import os
import re
import shutil
import subprocess
import tempfile

import yaml
from connection_plugins.board import boot

ROOTED_EXE = os.environ["DRUSK_ROOTED_EXE"]
SOURCE_DIR = os.environ["DRUSK_SOURCE_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's ansible-core runs its modules with Debian's own Python.
PYTHON = "/usr/bin/python3"
TIME_STAMP = re.compile(r"[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ")

# The board's drusk-control: the rooted executable on the board's root. A test of a run that is
# interrupted names a command in DRUSK_BOARD_KILL_AFTER (the host variable drusk_board_kill_after),
# and the module that runs it is killed right after it, as by a dropped connection.
WRAPPER = """\
#!/bin/sh
if [ -n "${DRUSK_BOARD_KILL_AFTER:-}" ] && [ "$1" = "$DRUSK_BOARD_KILL_AFTER" ]; then
  "%(exe)s" "%(root)s" "$@"
  kill -KILL "$PPID"
  exit 0
fi
exec "%(exe)s" "%(root)s" "$@"
"""

# Each task of a play runs the collection's modules on every board with that board's wrapper.
PLAY_HEADER = """\
- hosts: boards
  gather_facts: false
  module_defaults:
    group/drusk.control.all:
      executable: "{{ drusk_executable }}"
  tasks:
"""

# A task that gives each board the settings of its host variable `desired`.
DESIRED_TASK = """\
    - name: settings
      drusk.control.settings:
        pinout: "{{ desired.pinout | default(omit) }}"
        custom_ports: "{{ desired.custom_ports | default(omit) }}"
        i2c_fast_mode: "{{ desired.i2c_fast_mode | default(omit) }}"
        console: "{{ desired.console | default(omit) }}"
        kernel_log_level: "{{ desired.kernel_log_level | default(omit) }}"
        boot_message: "{{ desired.boot_message | default(omit) }}"
"""


def example_file(relative):
    """The text of the example board's file `relative`, as every simulated board starts with it."""
    with open(os.path.join(SOURCE_DIR, "examples", "board", relative), encoding="utf-8") as f:
        return f.read()


def ansible_environment(home):
    """The environment of an Ansible command whose settings and collections live in `home`."""
    env = dict((k, v) for k, v in os.environ.items() if not k.startswith("ANSIBLE_"))
    env.update(
        ANSIBLE_HOME=home,
        ANSIBLE_CONFIG=os.path.join(home, "ansible.cfg"),
        ANSIBLE_LOCAL_TEMP=os.path.join(home, "tmp"),
        ANSIBLE_REMOTE_TEMP=os.path.join(home, "tmp"),
        ANSIBLE_NOCOLOR="1",
        ANSIBLE_FORCE_COLOR="0",
        PYTHONDONTWRITEBYTECODE="1",
    )
    return env


def run(args, env, cwd=None):
    return subprocess.run(args, env=env, cwd=cwd, capture_output=True, text=True, check=False)


def ansible_command(args, env):
    """Runs an Ansible command that must succeed without a warning."""
    done = run(args, env)
    if done.returncode != 0 or "WARNING" in done.stderr:
        raise AssertionError("%s failed:\n%s%s" % (" ".join(args), done.stdout, done.stderr))
    return done.stdout


def install_collection(home):
    """Builds the collection's tarball and installs it into `home`'s collections."""
    os.makedirs(os.path.join(home, "tmp"), exist_ok=True)
    with open(os.path.join(home, "ansible.cfg"), "w", encoding="utf-8") as cfg:
        cfg.write(
            "[defaults]\n"
            "forks = 8\n"
            "retry_files_enabled = False\n"
            "interpreter_python = %s\n"
            "callback_plugins = %s\n"
            "connection_plugins = %s\n"
            "callbacks_enabled = record\n"
            "[connection]\npipelining = True\n"
            % (PYTHON, os.path.join(HERE, "callback_plugins"),
               os.path.join(HERE, "connection_plugins"))
        )
    env = ansible_environment(home)
    dist = os.path.join(home, "dist")
    ansible_command(["ansible-galaxy", "collection", "build",
                     os.path.join(SOURCE_DIR, "ansible"), "--output-path", dist], env)
    tarballs = glob.glob(os.path.join(dist, "drusk-control-*.tar.gz"))
    ansible_command(["ansible-galaxy", "collection", "install", "--offline"] + tarballs, env)
    return env


class Board:
    """One simulated board: its root directory and the wrapper that runs the tool on it."""

    def __init__(self, name, directory, exe=ROOTED_EXE):
        self.name = name
        self.root = os.path.join(directory, "boards", name)
        self.bin = os.path.join(directory, "bin", name)
        self.executable = os.path.join(self.bin, "drusk-control")
        shutil.copytree(os.path.join(SOURCE_DIR, "examples", "board"), self.root)
        os.mkdir(self.path("run"))
        boot(self.root)
        os.makedirs(self.bin)
        with open(self.executable, "w", encoding="utf-8") as wrapper:
            wrapper.write(WRAPPER % dict(exe=exe, root=self.root))
        os.chmod(self.executable, 0o755)

    def inventory_line(self):
        return "%s drusk_executable=%s drusk_board_root=%s drusk_board_bin=%s\n" % (
            self.name, self.executable, self.root, self.bin)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def run(self, *words):
        return subprocess.run([self.executable] + list(words), capture_output=True, text=True,
                              check=False)

    def output(self, *words):
        """What a command that must succeed prints on standard output."""
        done = self.run(*words)
        if done.returncode != 0 or done.stderr:
            raise AssertionError("%s %s: %s" % (self.name, " ".join(words), done.stderr))
        return done.stdout

    def fatal_message(self, *words):
        """The fatal line of a command that must fail, without its time stamp."""
        done = self.run(*words)
        if done.returncode != 1 or not TIME_STAMP.match(done.stderr):
            raise AssertionError("%s %s did not fail: %r" % (self.name, " ".join(words), done))
        return TIME_STAMP.sub("", done.stderr, count=1).rstrip("\n")

    def write(self, relative, text):
        with open(self.path(relative), "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, relative):
        with open(self.path(relative), encoding="utf-8") as f:
            return f.read()

    def overlays(self):
        """The value of the overlays line of the board's boot environment file."""
        text = self.read("boot/druskEnv.txt")
        start = text.index("\noverlays=") + len("\noverlays=")
        return text[start:text.index("\n", start)]

    def snapshot(self):
        """Every file and directory under the root with its inode, mtime and content."""
        entries = {}
        for directory, _, files in os.walk(self.root):
            for name in [""] + files:
                path = os.path.join(directory, name) if name else directory
                info = os.lstat(path)
                content = None
                if name:
                    with open(path, "rb") as f:
                        content = f.read()
                entries[os.path.relpath(path, self.root)] = (info.st_ino, info.st_mtime_ns, content)
        return entries


class InstalledCollection:
    """The collection built and installed once for a test module, in a work directory of its
    own that goes afterwards: `set_up` and `tear_down` serve as setUpModule and tearDownModule."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.work = None
        self.env = None

    def set_up(self):
        self.work = tempfile.mkdtemp(prefix=self.prefix)
        self.env = install_collection(os.path.join(self.work, "home"))

    def tear_down(self):
        shutil.rmtree(self.work)

    def new_fleet(self, prefix, count):
        """A fleet of `count` new boards in a new directory of the work directory."""
        return Fleet(tempfile.mkdtemp(prefix=prefix + "-", dir=self.work), self.env, count)


def edit_overlays(change):
    """A preparation that edits the overlays line of a board's boot environment file by hand:
    `change` gives the new value for the old one."""

    def prepare(board):
        text = board.read("boot/druskEnv.txt")
        line = board.overlays()
        board.write("boot/druskEnv.txt", text.replace("\noverlays=" + line + "\n",
                                                      "\noverlays=" + change(line) + "\n"))

    return prepare


class PlaybookRun:
    """What one ansible-playbook run printed and the result of each task on each host."""

    def __init__(self, done, record_path):
        self.rc = done.returncode
        self.output = done.stdout + done.stderr
        self.records = []
        if os.path.exists(record_path):
            with open(record_path, encoding="utf-8") as record:
                self.records = [json.loads(line) for line in record]

    def task(self, name):
        """host -> {"status": ..., "result": ...} for the task named `name`."""
        return dict((r["host"], r) for r in self.records if r["task"] == name)


class Fleet:
    """Boards named board01, board02, ... with an inventory that lists them all."""

    def __init__(self, directory, env, count):
        self.directory = directory
        self.env = env
        self.runs = 0
        # A copy beside the boards, so that a board's user other than root can run it even where
        # the build tree is private (a clone in a directory made by mktemp).
        exe = os.path.join(directory, "drusk-control-rooted")
        shutil.copy(ROOTED_EXE, exe)
        os.chmod(exe, 0o755)
        self.boards = [Board("board%02d" % (i + 1), directory, exe) for i in range(count)]
        self.inventory = os.path.join(directory, "inventory.ini")
        with open(self.inventory, "w", encoding="utf-8") as inventory:
            inventory.write("[boards]\n")
            for board in self.boards:
                inventory.write(board.inventory_line())
            # Plays that say `become: true`, as real fleets need, run as the tests' user: there
            # is nobody to become.
            inventory.write(
                "\n[boards:vars]\nansible_connection=board\nansible_become=false\n"
                "ansible_python_interpreter=%s\n" % PYTHON
            )

    def set_host_vars(self, board, variables):
        """Gives `board` host variables (replacing those it had), as a host_vars file beside the
        inventory. YAML keeps keys such as 1 and "1" apart."""
        host_vars = os.path.join(self.directory, "host_vars")
        os.makedirs(host_vars, exist_ok=True)
        with open(os.path.join(host_vars, board.name + ".yml"), "w", encoding="utf-8") as f:
            yaml.safe_dump(variables, f, allow_unicode=True)

    def playbook(self, tasks, *options):
        """Runs a play of `tasks` (YAML, indented for the play's task list) on every board."""
        playbook = os.path.join(self.directory, "play%d.yml" % (self.runs + 1))
        with open(playbook, "w", encoding="utf-8") as f:
            f.write(PLAY_HEADER + tasks)
        return self.run_playbook(playbook, *options)

    def run_playbook(self, playbook, *options):
        """Runs the playbook file `playbook` against the fleet, from the fleet's directory."""
        self.runs += 1
        record = os.path.join(self.directory, "record%d.jsonl" % self.runs)
        env = dict(self.env, DRUSK_RECORD=record)
        done = run(["ansible-playbook", "-i", self.inventory, playbook] + list(options), env,
                   cwd=self.directory)
        return PlaybookRun(done, record)

    def snapshots(self):
        return dict((board.name, board.snapshot()) for board in self.boards)
