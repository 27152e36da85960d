"""Why a photo library gives no show, as the program's box words it: the words a box must
hold and the words of the other causes it must not, checked by substring, so that the
sentences around them may be worded anew.

A library (an absolute or "~/" BMPFOLDER) says its cause in a box of its own and waits in
the tray; only the program's own folder ends, with INIT_FAILED.
"""

from dataclasses import dataclass

INIT_FAILED = "初期化を失敗しました。"
TITLE = "ノルビ(norvi.exe)"

# The words that tell each cause from the others.
WAITS = "フォルダが戻るまで待ちます"
NO_PICTURES = "に画像が見つかりません"
NONE_READ = "どれも読み込めませんでした"
TOO_FEW = "表示できる写真は"
UNREADABLE = "読み込めない画像が"
MARKS = (WAITS, NO_PICTURES, NONE_READ, TOO_FEW)


@dataclass(frozen=True)
class Cause:
    words: tuple  # each must be in the text
    absent: tuple  # none may be in it

    def problems(self, text):
        """What is wrong with `text` as the words of this cause (empty: nothing)."""
        return ([f"lacks {word!r}" for word in self.words if word not in text]
                + [f"holds {word!r}" for word in self.absent if word in text])


def _folder(root):
    return f"写真のフォルダ「{root}」"


def _cause(mark, words, absent=()):
    return Cause((mark, *words), tuple(m for m in MARKS if m != mark) + tuple(absent))


def missing(root):
    return _cause(WAITS, [f"{_folder(root)}が見つかりません"])


def no_pictures(root):
    kinds = "JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF, BMP"
    return _cause(NO_PICTURES, [f"{_folder(root)}{NO_PICTURES}", kinds, "サブフォルダも探します"])


def none_readable(root, count, log):
    return _cause(NONE_READ, [f"{_folder(root)}の画像を{NONE_READ}（{count}枚）", f"「{log}」"])


def too_few(root, shown, needed, unreadable=0, log=None):
    """Fewer than a show needs; with `unreadable`, the pictures that could not be imported
    are counted too, and import.log (`log`) named."""
    words = [f"{_folder(root)}で{TOO_FEW}{shown}枚です", f"1回の表示に{needed}枚必要です"]
    if not unreadable:
        return _cause(TOO_FEW, words, [UNREADABLE])
    return _cause(TOO_FEW, [*words, f"{UNREADABLE}{unreadable}枚あります", f"「{log}」"])
