"""The collection's code for tests that call it directly: the source tree's collection under the
package path that its own imports name, found as Ansible finds collections (as ansible-test's unit
tests do). Importing this module installs the finder; the package path goes when the process
ends."""

import atexit
import os
import shutil
import sys
import tempfile

from ansible.utils.collection_loader._collection_finder import _AnsibleCollectionFinder

SOURCE_DIR = os.environ["DRUSK_SOURCE_DIR"]
PACKAGES = tempfile.mkdtemp(prefix="drusk-module-utils-")
os.makedirs(os.path.join(PACKAGES, "ansible_collections", "drusk"))
os.symlink(os.path.join(SOURCE_DIR, "ansible"),
           os.path.join(PACKAGES, "ansible_collections", "drusk", "control"))
atexit.register(shutil.rmtree, PACKAGES)
# A finder that Ansible's plugins installed earlier in this process cached its own package.
for cached in [name for name in sys.modules if name.split(".")[0] == "ansible_collections"]:
    del sys.modules[cached]
_AnsibleCollectionFinder(paths=[PACKAGES])._install()  # pylint: disable=protected-access
