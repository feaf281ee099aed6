# U-Boot script that boots the board. U-Boot's distro boot finds it compiled as boot.scr,
#   mkimage -C none -A arm64 -T script -d boot.cmd boot.scr
# at the top of the boot partition (the board's /boot) and runs it with devtype, devnum,
# distro_bootpart and prefix naming where it was found; the board's U-Boot sets fdtfile,
# fdt_addr_r, kernel_addr_r and ramdisk_addr_r.
#
# druskEnv.txt, which drusk-control edits, overrides the defaults below. Each name of its
# overlays line is a device-tree overlay dtb/overlay/${overlay_prefix}-NAME.dtbo, applied to the
# board's device tree dtb/${fdtfile}.

# The board's overlays are installed as dtb/overlay/drusk-NAME.dtbo.
setenv overlay_prefix drusk
setenv overlays
setenv console serial
setenv loglevel 4
setenv rootdev /dev/mmcblk0p2
setenv rootfstype ext4
setenv extraargs

if load ${devtype} ${devnum}:${distro_bootpart} ${loadaddr} ${prefix}druskEnv.txt; then
	env import -t ${loadaddr} ${filesize}
fi

# "serial" is the board's own serial port; any other value names the kernel's console device.
if test "${console}" = serial; then
	setenv consoleargs console=ttyS0,115200n8
elif test -n "${console}"; then
	setenv consoleargs "console=${console}"
else
	setenv consoleargs
fi
setenv bootargs "root=${rootdev} rootfstype=${rootfstype} rootwait ${consoleargs} loglevel=${loglevel} ${extraargs}"

# A failed overlay may leave the tree broken, so the board then boots its tree without overlays.
load ${devtype} ${devnum}:${distro_bootpart} ${fdt_addr_r} ${prefix}dtb/${fdtfile}
fdt addr ${fdt_addr_r}
fdt resize 65536
setenv overlay_error
for name in ${overlays}; do
	if load ${devtype} ${devnum}:${distro_bootpart} ${loadaddr} ${prefix}dtb/overlay/${overlay_prefix}-${name}.dtbo; then
		echo "Applying overlay ${overlay_prefix}-${name}"
		fdt apply ${loadaddr} || setenv overlay_error true
	fi
done
if test -n "${overlay_error}"; then
	echo "An overlay failed: booting without overlays"
	load ${devtype} ${devnum}:${distro_bootpart} ${fdt_addr_r} ${prefix}dtb/${fdtfile}
fi

if load ${devtype} ${devnum}:${distro_bootpart} ${kernel_addr_r} ${prefix}Image; then
	if load ${devtype} ${devnum}:${distro_bootpart} ${ramdisk_addr_r} ${prefix}initrd.img; then
		booti ${kernel_addr_r} ${ramdisk_addr_r}:${filesize} ${fdt_addr_r}
	fi
fi
