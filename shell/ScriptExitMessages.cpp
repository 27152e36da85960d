#include "shell/ScriptExitMessages.h"

namespace {

constexpr ScriptExitMessage kMessages[] = {
    {2, "開くファイルがありません：%1"},
    {3, "開くためのプログラムがありません：%1"},
    {4, "開くことができませんでした：%1"},
    {5, "読み取りが許可されていません：%1"},
    {66, "必要な sh ファイルがありません。（openfile.sh）"},
    {127, "xdg-open が見つかりません（xdg-utils をインストールしてください）。"},
};

std::string withTarget(const std::string& text, const std::string& target) {
    std::string result = text;
    const std::string::size_type at = result.find("%1");
    if (at != std::string::npos)
        result.replace(at, 2, target);
    return result;
}

} // namespace

std::span<const ScriptExitMessage> scriptExitMessages() {
    return kMessages;
}

std::string scriptExitMessage(int exitCode, const std::string& script, const std::string& target) {
    if (exitCode == 0)
        return std::string();
    for (const ScriptExitMessage& message : kMessages)
        if (message.exitCode == exitCode)
            return withTarget(message.text, target);
    return script + "の実行を失敗しました（終了コード " + std::to_string(exitCode) + "）。";
}
