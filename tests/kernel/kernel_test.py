#!/usr/bin/env python3
"""Runs the guest checks against a real Linux kernel in QEMU.

Fetches Debian's kernel package once (into --cache), builds a busybox
initramfs holding the kernel modules, the guest programs with their
libraries and the guest steps, boots it with software emulation and a USB
disk, carries out the guest's requests to pull and plug devices over QMP, and
prints the guest's pass and fail lines. Fails on any fail line, on a guest
that does not finish, and on a fault of its own.

The guest talks on its second serial port (ttyS1):
  PASS <check>              a check held
  FAIL <check>: <detail>    a check failed
  HOST <verb> <device>      asks the host to pull ("unplug") or plug a device,
                            or to take its medium out ("eject") or put it back;
                            the host answers "OK <verb> <device>" or
                            "ERR <verb> <device>: <why>"
  STEP <name>               a step begins
  END                       every step has run
"""

import argparse
import fcntl
import json
import lzma
import os
import re
import select
import shutil
import socket
import stat
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BUSYBOX = "/bin/busybox"

# The USB disks the guest sees, each on a -blockdev of its own so that it
# survives being pulled. Vendor and product as an ordinary card reader would
# give them (a QEMU disk pads them with blanks, so none is taken for a
# recorder).
DISKS = {
    "disk": dict(bot="bot", node="disk0", vendor="Movra", product="CARD READER",
                 serial="BRELVO0001", read_only=False, label="BRELVO",
                 files={"HELLO.TXT": b"hello from the card\n"}),
    "rodisk": dict(bot="botro", node="disk1", vendor="Movra", product="LOCKED CARD",
                   serial="BRELVO0002", read_only=True, label="BRELVOLOCK",
                   files={"LOCKED.TXT": b"a card with its lock switch on\n"}),
}


# FAT images the guest writes onto disks of its own: a recorder's card with
# the four marker files.
GUEST_IMAGES = {
    "tracked-recorder.img": ("RECORDER", {name: b"marker\n" for name in
                                          ("INFO.DAT", "SCHEDULE.DAT", "SETTINGS.DAT", "TIME.DAT")}),
}

# udev itself, for the step that runs it: its daemon (udevadm under another
# name) and the rule that gives block devices their group.
UDEVADM = "/bin/udevadm"
UDEV_RULES = ["/lib/udev/rules.d/50-udev-default.rules"]


class HarnessError(Exception):
    pass


def log(message):
    print(message, flush=True)


# --------------------------------------------------------------------------
# The kernel: Debian's package, unpacked once into the cache.

def run(cmd, **kwargs):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)
    if result.returncode != 0:
        raise HarnessError("%s failed (%d):\n%s" % (" ".join(cmd), result.returncode, result.stdout))
    return result.stdout


def kernel_package():
    """The versioned image package the metapackage depends on."""
    out = run(["apt-cache", "depends", "linux-image-amd64"])
    names = re.findall(r"Depends:\s*(linux-image-[0-9][^\s]*-amd64)\b", out)
    if not names:
        raise HarnessError("apt-cache names no kernel image for linux-image-amd64 "
                           "(run apt-get update first):\n" + out)
    return names[0]


def extract_vmlinux(vmlinuz, target):
    """Unpacks the kernel the bzImage holds: booting it uncompressed (PVH)
    takes half the time under emulation."""
    data = open(vmlinuz, "rb").read()
    for magic, unpack in ((b"\xfd7zXZ\x00", lambda d: lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(d)),
                          (b"\x1f\x8b\x08\x00", lambda d: zlib.decompressobj(31).decompress(d))):
        at = data.find(magic)
        while at >= 0:
            try:
                out = unpack(data[at:])
            except (lzma.LZMAError, zlib.error, EOFError):
                out = b""
            if out.startswith(b"\x7fELF"):
                with open(target + ".part", "wb") as f:
                    f.write(out)
                os.replace(target + ".part", target)
                return True
            at = data.find(magic, at + 1)
    return False


def fetch_kernel(cache):
    """Returns (kernel image, modules folder, release); downloads only when
    the cache holds no unpacked kernel."""
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        ready = os.path.join(cache, "ready")
        if not os.path.exists(ready):
            package = kernel_package()
            for name in os.listdir(cache):
                if name.endswith(".deb"):
                    os.unlink(os.path.join(cache, name))
            log("kernel: fetching %s" % package)
            run(["apt-get", "download", package], cwd=cache)
            debs = [n for n in os.listdir(cache) if n.endswith(".deb")]
            if len(debs) != 1:
                raise HarnessError("apt-get download left %r in %s" % (debs, cache))
            root = os.path.join(cache, "root")
            shutil.rmtree(root, ignore_errors=True)
            run(["dpkg-deb", "-x", os.path.join(cache, debs[0]), root])
            os.unlink(os.path.join(cache, debs[0]))
            releases = os.listdir(os.path.join(root, "lib", "modules"))
            if len(releases) != 1:
                raise HarnessError("the package holds modules of %r" % releases)
            release = releases[0]
            run(["depmod", "-b", root, release])
            vmlinuz = os.path.join(root, "boot", "vmlinuz-" + release)
            image = os.path.join(cache, "vmlinux")
            if not extract_vmlinux(vmlinuz, image):
                log("kernel: no uncompressed kernel found in %s, booting it as it is" % vmlinuz)
                shutil.copyfile(vmlinuz, image)
            with open(ready + ".part", "w") as f:
                f.write(release + "\n")
            os.replace(ready + ".part", ready)
        release = open(ready).read().strip()
        return (os.path.join(cache, "vmlinux"),
                os.path.join(cache, "root", "lib", "modules", release), release)


def module_load_order(modules_dir, wanted):
    """Paths of the wanted modules and everything they need, each after
    what it depends on."""
    deps = {}
    for line in open(os.path.join(modules_dir, "modules.dep")):
        path, _, rest = line.partition(":")
        deps[path] = rest.split()
    by_name = {}
    for path in deps:
        name = os.path.basename(path).split(".ko")[0].replace("-", "_")
        by_name[name] = path
    order = []

    def visit(path, chain):
        if path in order:
            return
        if path in chain:
            raise HarnessError("module dependency loop at " + path)
        for dep in reversed(deps.get(path, [])):
            visit(dep, chain + [path])
        order.append(path)

    builtin = set()
    builtin_file = os.path.join(modules_dir, "modules.builtin")
    if os.path.exists(builtin_file):
        builtin = {os.path.basename(l.strip()).split(".ko")[0].replace("-", "_") for l in open(builtin_file)}
    for name in wanted:
        key = name.replace("-", "_")
        if key in by_name:
            visit(by_name[key], [])
        elif key not in builtin:
            raise HarnessError("the kernel has no module %s" % name)
    return order


def read_modules(path):
    """(name, parameters) of each line of the modules list; '#' starts a
    comment."""
    modules = []
    for line in open(path):
        words = line.split("#", 1)[0].split()
        if words:
            modules.append((words[0], words[1:]))
    return modules


# --------------------------------------------------------------------------
# The initramfs.

class Cpio:
    """A newc archive, everything owned by root."""

    def __init__(self):
        self.parts = []
        self.inode = 1
        self.seen = set()

    def _entry(self, name, mode, data=b"", nlink=1):
        self.inode += 1
        header = "070701" + "".join("%08X" % v for v in (
            self.inode, mode, 0, 0, nlink, 0, len(data), 0, 0, 0, 0, len(name) + 1, 0))
        blob = header.encode() + name.encode() + b"\0"
        blob += b"\0" * (-len(blob) % 4)
        blob += data + b"\0" * (-len(data) % 4)
        self.parts.append(blob)

    def folder(self, name):
        name = name.strip("/")
        if not name or name in self.seen:
            return
        self.folder(os.path.dirname(name))
        self.seen.add(name)
        self._entry(name, stat.S_IFDIR | 0o755, nlink=2)

    def file(self, name, data, mode=0o644):
        name = name.strip("/")
        if name in self.seen:
            return
        self.folder(os.path.dirname(name))
        self.seen.add(name)
        self._entry(name, stat.S_IFREG | mode, data)

    def link(self, name, target):
        name = name.strip("/")
        if name in self.seen:
            return
        self.folder(os.path.dirname(name))
        self.seen.add(name)
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())

    def host_file(self, name, path, mode=None):
        """A host file under `name`; a symbolic link on the way is kept as one
        (the loader and libraries are often reached through links)."""
        if os.path.islink(path):
            target = os.readlink(path)
            self.link(name, target)
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), target))
            self.host_file(os.path.normpath(os.path.join(os.path.dirname(name), target)), resolved, mode)
            return
        if mode is None:
            mode = os.stat(path).st_mode & 0o7777
        self.file(name, open(path, "rb").read(), mode)

    def data(self):
        self._entry("TRAILER!!!", 0)
        return b"".join(self.parts)


def shared_libraries(program):
    """The libraries and the loader ldd lists for a program."""
    out = run(["ldd", program])
    paths = []
    for line in out.splitlines():
        m = re.search(r"=>\s*(/\S+)", line) or re.match(r"\s*(/\S+)", line)
        if m:
            paths.append(m.group(1))
    return paths


def build_initramfs(target, modules_dir, modules, programs, steps_dir, images):
    archive = Cpio()
    for folder in ("proc", "sys", "dev", "tmp", "run", "media", "etc", "root"):
        archive.folder(folder)
    archive.host_file("bin/busybox", BUSYBOX, 0o755)
    archive.host_file("init", os.path.join(HERE, "guest", "init.sh"), 0o755)
    archive.host_file("etc/brelvo/udev.sh", os.path.join(HERE, "guest", "udev.sh"), 0o755)
    archive.host_file("opt/brelvo/bin/brelvo-settle", os.path.join(HERE, "guest", "settle.sh"), 0o755)
    lines = []
    parameters = {name.replace("-", "_"): words for name, words in modules}
    for path in module_load_order(modules_dir, [name for name, _ in modules]):
        name = os.path.basename(path)
        archive.host_file("lib/modules/" + name, os.path.join(modules_dir, path), 0o644)
        lines.append(" ".join([name] + parameters.get(name.split(".ko")[0].replace("-", "_"), [])))
    archive.file("etc/brelvo/modules", ("\n".join(lines) + "\n").encode())
    for name, image in images.items():
        archive.host_file("opt/brelvo/share/" + name, image, 0o644)
    for program in programs:
        archive.host_file("opt/brelvo/bin/" + os.path.basename(program), program, 0o755)
        for library in shared_libraries(program):
            archive.host_file(library, library)
    for program in [UDEVADM]:
        archive.host_file(program.lstrip("/"), program, 0o755)
        for library in shared_libraries(program):
            archive.host_file(library, library)
    archive.link("lib/systemd/systemd-udevd", UDEVADM)
    for rules in UDEV_RULES:
        archive.host_file(rules.lstrip("/"), rules, 0o644)
    for name in sorted(os.listdir(steps_dir)):
        if name.endswith(".sh"):
            archive.host_file("steps/" + name, os.path.join(steps_dir, name), 0o755)
    with open(target, "wb") as f:
        f.write(archive.data())


# --------------------------------------------------------------------------
# FAT images: formatted by busybox, a few files put in the root by hand.

def make_fat_image(path, label, files, size_kib=4096):
    with open(path, "wb") as f:
        f.truncate(size_kib * 1024)
    run([BUSYBOX, "mkdosfs", "-n", label, path])
    with open(path, "r+b") as f:
        boot = f.read(512)
        bps, = struct.unpack_from("<H", boot, 11)
        spc = boot[13]
        reserved, = struct.unpack_from("<H", boot, 14)
        fats = boot[16]
        fat_size, = struct.unpack_from("<I", boot, 36)
        root_cluster, = struct.unpack_from("<I", boot, 44)
        if bps == 0 or fat_size == 0:
            raise HarnessError("mkdosfs made no FAT32 volume in " + path)
        cluster_bytes = bps * spc
        fat_at = reserved * bps
        data_at = (reserved + fats * fat_size) * bps

        def cluster_at(c):
            return data_at + (c - 2) * cluster_bytes

        def set_fat(c, value):
            for n in range(fats):
                f.seek(fat_at + n * fat_size * bps + 4 * c)
                f.write(struct.pack("<I", value))

        f.seek(cluster_at(root_cluster))
        root = bytearray(f.read(cluster_bytes))
        slot = 0
        cluster = root_cluster + 1
        for name, content in files.items():
            if len(content) > cluster_bytes:
                raise HarnessError("file %s is larger than a cluster" % name)
            base, _, ext = name.partition(".")
            short = (base.ljust(8) + ext.ljust(3)).encode("ascii")
            while root[slot * 32] != 0:
                slot += 1
            entry = struct.pack("<11sBBBHHHHHHHI", short, 0x20, 0, 0, 0, 0x21, 0x21, cluster >> 16,
                                0, 0x21, cluster & 0xFFFF, len(content))
            root[slot * 32:slot * 32 + 32] = entry
            set_fat(cluster, 0x0FFFFFFF)
            f.seek(cluster_at(cluster))
            f.write(content)
            cluster += 1
        f.seek(cluster_at(root_cluster))
        f.write(root)


# --------------------------------------------------------------------------
# QEMU and its monitor.

class Qmp:
    def __init__(self, path, deadline):
        self.sock = connect_unix(path, deadline)
        self.buffer = b""
        self.events = []
        self.receive()  # greeting
        self.command("qmp_capabilities")

    def receive(self, timeout=30):
        end = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0:
                raise HarnessError("QMP gave no answer")
            ready, _, _ = select.select([self.sock], [], [], left)
            if ready:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise HarnessError("QMP closed")
                self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self.receive()
            if "event" in reply:
                self.events.append(reply)
                continue
            if "error" in reply:
                raise HarnessError("QMP %s: %s" % (name, reply["error"].get("desc", reply["error"])))
            return reply.get("return")

    def wait_event(self, name, device, timeout=30):
        end = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("event") == name and event.get("data", {}).get("device") == device:
                    del self.events[i]
                    return
            left = end - time.monotonic()
            if left <= 0:
                raise HarnessError("no %s for %s" % (name, device))
            reply = self.receive(left)
            if "event" in reply:
                self.events.append(reply)


def connect_unix(path, deadline):
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise HarnessError("QEMU did not open " + path)
            time.sleep(0.02)


def disk_device_args(disk):
    return ("scsi-hd,id=%s-disk,bus=%s.0,drive=%s,vendor=%s,product=%s,serial=%s,removable=on"
            % (disk["bot"], disk["bot"], disk["node"], disk["vendor"], disk["product"], disk["serial"]))


def eject(qmp, disk):
    """Takes the card out of the reader, which stays plugged."""
    qmp.command("blockdev-open-tray", id=disk["bot"] + "-disk", force=True)
    qmp.command("blockdev-remove-medium", id=disk["bot"] + "-disk")


def insert(qmp, disk):
    qmp.command("blockdev-insert-medium", id=disk["bot"] + "-disk", **{"node-name": disk["node"]})
    qmp.command("blockdev-close-tray", id=disk["bot"] + "-disk")


def unplug(qmp, disk):
    qmp.command("device_del", id=disk["bot"])
    qmp.wait_event("DEVICE_DELETED", disk["bot"])


def plug(qmp, disk):
    qmp.command("device_add", driver="usb-bot", id=disk["bot"], bus="xhci.0")
    qmp.command("device_add", driver="scsi-hd", id=disk["bot"] + "-disk", bus=disk["bot"] + ".0", drive=disk["node"],
                vendor=disk["vendor"], product=disk["product"], serial=disk["serial"], removable=True)
    qmp.command("qom-set", path="/machine/peripheral/" + disk["bot"], property="attached", value=True)


def run_guest(args, kernel, initramfs, work):
    qmp_path = os.path.join(work, "qmp.sock")
    guest_path = os.path.join(work, "guest.sock")
    console = os.path.join(work, "console.log")
    for p in (qmp_path, guest_path):
        if os.path.exists(p):
            os.unlink(p)
    cmd = [args.qemu, "-accel", "tcg", "-m", "512", "-smp", str(args.cpus), "-nodefaults", "-no-user-config",
           "-display", "none", "-vga", "none", "-no-reboot",
           "-kernel", kernel, "-initrd", initramfs,
           "-append", "console=ttyS0 quiet loglevel=%d panic=-1 mitigations=off nokaslr brelvo.steps=%s brelvo.disks=%d"
                      % (7 if args.kernel_log else 3, args.steps_filter, len(DISKS)),
           "-serial", "file:" + console,
           "-chardev", "socket,id=guest,path=%s,server=on,wait=off" % guest_path,
           "-serial", "chardev:guest",
           "-qmp", "unix:%s,server=on,wait=off" % qmp_path,
           "-device", "qemu-xhci,id=xhci"]
    for disk in DISKS.values():
        image = os.path.join(work, disk["node"] + ".img")
        make_fat_image(image, disk["label"], disk["files"])
        cmd += ["-blockdev", "driver=file,node-name=%s-file,filename=%s%s"
                % (disk["node"], image, ",read-only=on" if disk["read_only"] else ""),
                "-blockdev", "driver=raw,node-name=%s,file=%s-file%s"
                % (disk["node"], disk["node"], ",read-only=on" if disk["read_only"] else ""),
                "-device", "usb-bot,id=%s,bus=xhci.0" % disk["bot"],
                "-device", disk_device_args(disk)]
    started = time.monotonic()
    deadline = started + args.timeout
    qemu_log = open(os.path.join(work, "qemu.log"), "w")
    qemu = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=qemu_log, stderr=subprocess.STDOUT)
    passed, failed, ended = [], [], False
    steps = [("boot", started)]
    try:
        guest = connect_unix(guest_path, started + 20)
        qmp = Qmp(qmp_path, started + 20)
        buffer = b""
        while not ended:
            left = deadline - time.monotonic()
            if left <= 0:
                failed.append("guest: no END within %d s" % args.timeout)
                break
            ready, _, _ = select.select([guest], [], [], min(left, 1.0))
            if not ready:
                if qemu.poll() is not None:
                    break
                continue
            chunk = guest.recv(65536)
            if not chunk:
                break
            buffer += chunk
            while b"\n" in buffer:
                raw, _, buffer = buffer.partition(b"\n")
                line = raw.decode("utf-8", "replace").strip("\r\0 ")
                if line.startswith("PASS "):
                    passed.append(line[5:])
                    log(line)
                elif line.startswith("FAIL "):
                    failed.append(line[5:])
                    log(line)
                elif line.startswith("STEP "):
                    steps.append((line[5:], time.monotonic()))
                elif line == "END":
                    ended = True
                    steps.append(("", time.monotonic()))
                elif line.startswith("HOST "):
                    guest.sendall((host_request(qmp, line[5:]) + "\n").encode())
                elif line:
                    log("guest: " + line)
        log("; ".join("%s %.1f s" % (name, steps[i + 1][1] - at)
                      for i, (name, at) in enumerate(steps[:-1])))
        if not ended and qemu.poll() is not None:
            failed.append("guest: QEMU ended (%s) before the guest's END" % qemu.returncode)
        elif not ended and not failed:
            failed.append("guest: ended without END")
        try:
            qemu.wait(timeout=20)
        except subprocess.TimeoutExpired:
            failed.append("guest: did not power off")
    finally:
        if qemu.poll() is None:
            qemu.kill()
            qemu.wait()
        qemu_log.close()
    return passed, failed, time.monotonic() - started


def host_request(qmp, request):
    verb, _, name = request.partition(" ")
    disk = DISKS.get(name.strip())
    try:
        if disk is None:
            raise HarnessError("no device " + name)
        if verb == "unplug":
            unplug(qmp, disk)
        elif verb == "plug":
            plug(qmp, disk)
        elif verb == "eject":
            eject(qmp, disk)
        elif verb == "insert":
            insert(qmp, disk)
        else:
            raise HarnessError("no request " + verb)
    except HarnessError as e:
        return "ERR %s: %s" % (request, e)
    return "OK " + request


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache", required=True, help="folder the kernel is kept in between runs")
    parser.add_argument("--work", required=True, help="folder for this run's files")
    parser.add_argument("--program", action="append", default=[], help="a guest program (repeatable)")
    parser.add_argument("--modules", default=os.path.join(HERE, "modules.txt"))
    parser.add_argument("--steps", default=os.path.join(HERE, "steps"))
    parser.add_argument("--steps-filter", default="all",
                        help="comma-separated step names (without number and .sh) to run; all by default")
    parser.add_argument("--kernel-log", action="store_true", help="the kernel's messages on the console, all of them")
    parser.add_argument("--timeout", type=int, default=int(os.environ.get("BRELVO_KERNEL_TIMEOUT", "300")))
    parser.add_argument("--qemu", default="qemu-system-x86_64")
    parser.add_argument("--cpus", type=int, default=2, help="the guest's processors")
    args = parser.parse_args()

    started = time.monotonic()
    try:
        for tool in (args.qemu, BUSYBOX, UDEVADM, "depmod", "dpkg-deb", "apt-get", "ldd"):
            if shutil.which(tool) is None:
                raise HarnessError("%s is missing (tools/deps --test installs what this test needs)" % tool)
        kernel, modules_dir, release = fetch_kernel(args.cache)
        os.makedirs(args.work, exist_ok=True)
        initramfs = os.path.join(args.work, "initramfs.cpio")
        images = {}
        for name, (label, files) in GUEST_IMAGES.items():
            images[name] = os.path.join(args.work, name)
            make_fat_image(images[name], label, files)
        build_initramfs(initramfs, modules_dir, read_modules(args.modules), args.program, args.steps, images)
        log("kernel %s; initramfs %.1f MB; %.1f s to prepare"
            % (release, os.path.getsize(initramfs) / 1e6, time.monotonic() - started))
        passed, failed, seconds = run_guest(args, kernel, initramfs, args.work)
    except HarnessError as e:
        log("FAIL harness: %s" % e)
        sys.stdout.write(tail(os.path.join(args.work, "qemu.log"), 20, "QEMU's output"))
        return 1
    log("%d checks passed, %d failed; the guest ran %.1f s (%.1f s in all); console: %s"
        % (len(passed), len(failed), seconds, time.monotonic() - started,
           os.path.join(args.work, "console.log")))
    if failed:
        sys.stdout.write(tail(os.path.join(args.work, "console.log"), 60, "the guest's console"))
        return 1
    if not passed:
        log("FAIL harness: the guest reported no check")
        return 1
    return 0


def tail(path, lines, title):
    try:
        text = open(path, errors="replace").read().splitlines()
    except OSError:
        return ""
    return "---- %s, last lines:\n%s\n" % (title, "\n".join(text[-lines:]))


if __name__ == "__main__":
    sys.exit(main())
