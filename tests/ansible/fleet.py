"""Simulated boards on this machine and real ansible-playbook runs against them.

Each board is a copy of examples/board under its own root directory; a small wrapper script per
board runs the test-only drusk-control-rooted on that root and is the board's `executable`. The
collection is built into a tarball and installed from it, as a user would.

The environment names the rooted executable (DRUSK_ROOTED_EXE) and the source tree
(DRUSK_SOURCE_DIR)."""

import glob
import json
import os
import re
import shutil
import subprocess

ROOTED_EXE = os.environ["DRUSK_ROOTED_EXE"]
SOURCE_DIR = os.environ["DRUSK_SOURCE_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's ansible-core runs its modules with Debian's own Python.
PYTHON = "/usr/bin/python3"
TIME_STAMP = re.compile(r"[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ")

# Each task of a play runs the collection's modules on every board with that board's wrapper.
PLAY_HEADER = """\
- hosts: boards
  gather_facts: false
  module_defaults:
    group/drusk.control.all:
      executable: "{{ drusk_executable }}"
  tasks:
"""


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
            "callbacks_enabled = record\n"
            "[connection]\npipelining = True\n" % (PYTHON, os.path.join(HERE, "callback_plugins"))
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

    def __init__(self, name, directory):
        self.name = name
        self.root = os.path.join(directory, "boards", name)
        self.executable = os.path.join(directory, "bin", name)
        shutil.copytree(os.path.join(SOURCE_DIR, "examples", "board"), self.root)
        os.makedirs(os.path.dirname(self.executable), exist_ok=True)
        with open(self.executable, "w", encoding="utf-8") as wrapper:
            wrapper.write('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (ROOTED_EXE, self.root))
        os.chmod(self.executable, 0o755)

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
        self.boards = [Board("board%02d" % (i + 1), directory) for i in range(count)]
        self.inventory = os.path.join(directory, "inventory.ini")
        with open(self.inventory, "w", encoding="utf-8") as inventory:
            inventory.write("[boards]\n")
            for board in self.boards:
                inventory.write("%s drusk_executable=%s\n" % (board.name, board.executable))
            inventory.write(
                "\n[boards:vars]\nansible_connection=local\nansible_python_interpreter=%s\n"
                % PYTHON
            )

    def set_host_vars(self, board, variables):
        """Gives `board` host variables, as a host_vars file beside the inventory."""
        host_vars = os.path.join(self.directory, "host_vars")
        os.makedirs(host_vars, exist_ok=True)
        with open(os.path.join(host_vars, board.name + ".json"), "w", encoding="utf-8") as f:
            json.dump(variables, f, ensure_ascii=False)

    def playbook(self, tasks, *options):
        """Runs a play of `tasks` (YAML, indented for the play's task list) on every board."""
        self.runs += 1
        playbook = os.path.join(self.directory, "play%d.yml" % self.runs)
        with open(playbook, "w", encoding="utf-8") as f:
            f.write(PLAY_HEADER + tasks)
        record = os.path.join(self.directory, "record%d.jsonl" % self.runs)
        env = dict(self.env, DRUSK_RECORD=record)
        done = run(["ansible-playbook", "-i", self.inventory, playbook] + list(options), env,
                   cwd=self.directory)
        return PlaybookRun(done, record)

    def snapshots(self):
        return dict((board.name, board.snapshot()) for board in self.boards)
