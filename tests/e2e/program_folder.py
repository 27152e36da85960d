"""A private copy of the built program folder, and its settings file Settei.ini.

Settei.ini is CP932 text with CRLF line ends; edits replace a key's line in place and keep
every other line as it is, the way the program itself writes the file.
"""

import os
import shutil

SETTINGS = "Settei.ini"
ENCODING = "cp932"
SHIPPED_SETTINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist",
                                SETTINGS)


class ProgramFolder:
    def __init__(self, source, parent):
        if not os.path.isfile(os.path.join(source, SETTINGS)):
            raise AssertionError(f"no built program folder at {source} (build program_folder)")
        self.path = os.path.join(parent, "norvi")
        shutil.copytree(source, self.path, symlinks=True)
        # The build's program folder keeps the Settei.ini of its first build (a run may
        # have changed it since); tests start from the one the project ships.
        shutil.copyfile(SHIPPED_SETTINGS, os.path.join(self.path, SETTINGS))
        self.settings_path = os.path.join(self.path, SETTINGS)
        self.photo_folder = os.path.join(self.path, "bmp")

    @property
    def norvi(self):
        return os.path.join(self.path, "norvi")

    @property
    def unlink(self):
        return os.path.join(self.path, "norvi-unlink")

    # --- Settei.ini ---------------------------------------------------------------------

    def settings_bytes(self):
        with open(self.settings_path, "rb") as file:
            return file.read()

    def settings_lines(self):
        """The lines of Settei.ini; fails unless the file is CP932 with CRLF line ends."""
        data = self.settings_bytes()
        try:
            text = data.decode(ENCODING)
        except UnicodeDecodeError as error:
            raise AssertionError(f"{SETTINGS} is not CP932 text: {error}") from None
        if not text.endswith("\r\n"):
            raise AssertionError(f"{SETTINGS} does not end with CRLF: {text[-40:]!r}")
        lines = text[:-2].split("\r\n")
        bare = [line for line in lines if "\n" in line or "\r" in line]
        if bare:
            raise AssertionError(f"{SETTINGS} has line ends other than CRLF: {bare[:3]!r}")
        return lines

    def settings(self):
        """The keys of Settei.ini (upper case) and their values."""
        values = {}
        for line in self.settings_lines():
            key, sep, value = line.partition("=")
            if sep and not line.startswith((";", "[")):
                values.setdefault(key.strip().upper(), value)
        return values

    def setting(self, key):
        values = self.settings()
        if key.upper() not in values:
            raise AssertionError(f"{SETTINGS} has no key {key}")
        return values[key.upper()]

    def set_settings(self, **values):
        """Replaces the values of existing keys (matched without regard to case)."""
        wanted = {key.upper(): str(value) for key, value in values.items()}
        lines = self.settings_lines()
        for i, line in enumerate(lines):
            key, sep, _ = line.partition("=")
            if sep and key.strip().upper() in wanted:
                lines[i] = f"{key}={wanted.pop(key.strip().upper())}"
        if wanted:
            raise AssertionError(f"{SETTINGS} has no keys {sorted(wanted)}")
        with open(self.settings_path, "wb") as file:
            file.write(("\r\n".join(lines) + "\r\n").encode(ENCODING))

    def remove_settings(self):
        os.remove(self.settings_path)

    # --- photos -------------------------------------------------------------------------

    def photos(self, extension):
        return sorted(name for name in os.listdir(self.photo_folder)
                      if name.lower().endswith(extension))

    def keep_photos(self, count):
        """Leaves only the first `count` photos (*.bmp) in the photo folder, and no
        converted ones (*.dat)."""
        photos = self.photos(".bmp")
        if len(photos) < count:
            raise AssertionError(f"the program folder has fewer than {count} photos")
        for name in photos[count:] + self.photos(".dat"):
            os.remove(os.path.join(self.photo_folder, name))
        return photos[:count]
