"""The collection's documentation as ansible-doc shows it from an installed copy."""

import json
import os
import unittest

import fleet

MODULES = ["drusk.control.settings", "drusk.control.settings_info"]

# The collection, installed for this module's tests.
INSTALLED = fleet.InstalledCollection("drusk-ansible-doc-")
setUpModule = INSTALLED.set_up
tearDownModule = INSTALLED.tear_down


class DocTest(unittest.TestCase):
    def test_the_collection_lists_its_modules(self):
        listed = json.loads(fleet.ansible_command(["ansible-doc", "--list", "--json", "drusk.control"], INSTALLED.env))
        self.assertEqual(sorted(listed), MODULES)
        for module in MODULES:
            self.assertTrue(listed[module], module)

    def test_each_module_shows_its_documentation_cleanly(self):
        for module in MODULES:
            with self.subTest(module=module):
                done = fleet.run(["ansible-doc", module], INSTALLED.env)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                for heading in ("OPTIONS", "- executable", "NOTES:", "EXAMPLES:", "RETURN VALUES:"):
                    self.assertIn(heading, done.stdout)

    def test_the_examples_are_playbook_tasks_of_the_collection(self):
        for module in MODULES:
            with self.subTest(module=module):
                doc = json.loads(fleet.ansible_command(["ansible-doc", "--json", module], INSTALLED.env))
                examples = doc[module]["examples"]
                playbook = os.path.join(INSTALLED.work, module + ".yml")
                with open(playbook, "w", encoding="utf-8") as f:
                    f.write("- hosts: all\n  tasks:\n")
                    f.write("".join("    " + line + "\n" for line in examples.splitlines()))
                fleet.ansible_command(["ansible-playbook", "--syntax-check", "-i", "localhost,",
                                       playbook], INSTALLED.env)

    def test_the_module_defaults_group_holds_every_module(self):
        playbook = os.path.join(INSTALLED.work, "group.yml")
        with open(playbook, "w", encoding="utf-8") as f:
            f.write(
                "- hosts: all\n  gather_facts: false\n  module_defaults:\n"
                "    group/drusk.control.all:\n      executable: /nonexistent/drusk-control\n"
                "  tasks:\n"
                "    - drusk.control.info:\n      ignore_errors: true\n"
                "    - drusk.control.settings:\n        console: ttyS0\n      ignore_errors: true\n"
            )
        output = fleet.ansible_command(
            ["ansible-playbook", "-i", "localhost,", "-c", "local", "-e",
             "ansible_python_interpreter=" + fleet.PYTHON, playbook], INSTALLED.env)
        self.assertEqual(output.count("No such file or directory: b'/nonexistent/drusk-control'"),
                         len(MODULES), output)


if __name__ == "__main__":
    unittest.main()
