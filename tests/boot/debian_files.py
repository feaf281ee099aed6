"""The few files of Debian's arm64 packages that a board's boot needs: the kernel and the Raspberry
Pi 3 B's device tree (linux-image-*-arm64), a static busybox (busybox-static) and U-Boot for the
Raspberry Pi (u-boot-rpi). Each package is fetched with `apt-get download` in the version that the
archive holds now (an older one leaves it), never installed, and only the files named are taken
out of it with dpkg-deb. They are kept in a cache, one directory per package and version, so that
a machine downloads each version once:

    $DRUSK_BOOT_CACHE, or ~/.cache/drusk-control/boot ($XDG_CACHE_HOME for ~/.cache)

Packages of arm64 need the arm64 architecture in dpkg and its package lists
(scripts/install-packages.sh boot)."""

import contextlib
import dataclasses
import fcntl
import fnmatch
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

# linux-image-arm64 depends on the current kernel's package.
KERNEL_META = "linux-image-arm64:arm64"
BUSYBOX = "busybox-static:arm64"
UBOOT_RPI = "u-boot-rpi:arm64"
RASPI3B_TREE = "broadcom/bcm2837-rpi-3-b.dtb"
UBOOT_RPI_IMAGE = "usr/lib/u-boot/rpi_arm64/u-boot.bin"
COMPLETE = ".complete"


def cache_dir():
    if os.environ.get("DRUSK_BOOT_CACHE"):
        return os.environ["DRUSK_BOOT_CACHE"]
    base = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return os.path.join(base, "drusk-control", "boot")


def output(args):
    done = subprocess.run(args, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (" ".join(args), done.stdout, done.stderr))
    return done.stdout


def look_up():
    """The version of each package that apt would fetch now, with the kernel's package that
    linux-image-arm64 names, from one look-up."""
    try:
        text = output(["apt-cache", "show", "--no-all-versions", KERNEL_META, BUSYBOX, UBOOT_RPI])
    except RuntimeError as error:
        raise RuntimeError("%s\nAre the arm64 package lists there (bash "
                           "scripts/install-packages.sh boot)?" % error) from error
    stanzas = {}
    for stanza in text.split("\n\n"):
        fields = dict(re.findall(r"^([\w-]+): (.*)$", stanza, re.MULTILINE))
        if "Package" in fields:
            stanzas["%s:%s" % (fields["Package"], fields["Architecture"])] = fields
    kernel = re.match(r"(\S+) \(= (\S+)\)", stanzas[KERNEL_META]["Depends"])
    return {kernel.group(1) + ":arm64": kernel.group(2),
            BUSYBOX: stanzas[BUSYBOX]["Version"], UBOOT_RPI: stanzas[UBOOT_RPI]["Version"]}


def update_package_lists():
    """After an older version left the archive, apt needs the current lists."""
    sudo = [] if os.geteuid() == 0 else ["sudo", "-n"]
    output(sudo + ["apt-get", "update", "-qq"])


class DownloadFailed(RuntimeError):
    pass


def download(package, directory):
    """The package's .deb, downloaded into `directory`. A download as root runs as root, where
    apt's own user may not write."""
    command = ["apt-get", "download", "-q", package]
    if os.geteuid() == 0:
        command[1:1] = ["-o", "APT::Sandbox::User=root"]
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise DownloadFailed("%s failed:\n%s%s" % (" ".join(command), done.stdout, done.stderr))
    return glob.glob(os.path.join(directory, "*.deb"))[0]


def extract(deb, patterns, target):
    """The package's files that match `patterns` (paths without the leading ./), into `target`."""
    names = [line.split()[-1] for line in output(["dpkg-deb", "-c", deb]).splitlines()]
    wanted = [name for name in names
              if any(fnmatch.fnmatch(name.removeprefix("./"), p) for p in patterns)]
    if len(wanted) < len(patterns):
        raise RuntimeError("%s lacks one of %s" % (deb, " ".join(patterns)))
    with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE) as tar:
        subprocess.run(["tar", "-x", "-C", target, "-f", "-"] + wanted, stdin=tar.stdout,
                       check=True)
        tar.stdout.close()
        if tar.wait() != 0:
            raise RuntimeError("dpkg-deb --fsys-tarfile %s failed" % deb)


def fetch(package, version, patterns, target):
    """Downloads the package's version and keeps the files that match `patterns` in `target`,
    marked complete only once they all are there."""
    shutil.rmtree(target, ignore_errors=True)
    with tempfile.TemporaryDirectory(dir=os.path.dirname(target)) as work:
        deb = download("%s=%s" % (package, version), work)
        os.makedirs(target)
        extract(deb, patterns, target)
    open(os.path.join(target, COMPLETE), "w", encoding="utf-8").close()


@contextlib.contextmanager
def locked(directory):
    """Holds the cache's lock: two tests that start at once download a package once."""
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, ".lock"), "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def cached(cache, package, version, patterns):
    """The cache's directory of the package's version, downloaded when missing; older versions'
    directories go."""
    name = package.split(":")[0]
    target = os.path.join(cache, "%s_%s" % (name, version.replace(":", "%3a")))
    if not os.path.exists(os.path.join(target, COMPLETE)):
        print("Downloading %s %s" % (name, version), file=sys.stderr, flush=True)
        fetch(package, version, patterns, target)
    for old in glob.glob(os.path.join(cache, name + "_*")):
        if old != target:
            shutil.rmtree(old, ignore_errors=True)
    return target


def only(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        raise RuntimeError("not one file matches %s: %s" % (pattern, found))
    return found[0]


@dataclasses.dataclass
class Files:
    """The paths of the files that a boot takes from Debian's packages."""
    kernel: str
    raspi3b_tree: str
    busybox: str
    uboot_rpi: str


def fetch_all(cache):
    versions = look_up()
    kernel = next(package for package in versions if package.startswith("linux-image-"))
    wanted = {
        kernel: ["boot/vmlinuz-*", "usr/lib/linux-image-*/" + RASPI3B_TREE],
        BUSYBOX: ["bin/busybox"],
        UBOOT_RPI: [UBOOT_RPI_IMAGE],
    }
    found = dict((p, cached(cache, p, versions[p], patterns)) for p, patterns in wanted.items())
    return Files(kernel=only(os.path.join(found[kernel], "boot", "vmlinuz-*")),
                 raspi3b_tree=only(os.path.join(found[kernel], "usr", "lib", "linux-image-*",
                                                RASPI3B_TREE)),
                 busybox=os.path.join(found[BUSYBOX], "bin", "busybox"),
                 uboot_rpi=os.path.join(found[UBOOT_RPI], UBOOT_RPI_IMAGE))


def files():
    """The files, from the cache where it has the archive's current versions. Where a version
    that the package lists name has left the archive, the lists are updated and the look-up made
    once more."""
    cache = cache_dir()
    with locked(cache):
        try:
            return fetch_all(cache)
        except DownloadFailed:
            update_package_lists()
            return fetch_all(cache)
