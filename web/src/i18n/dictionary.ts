// Every interface text of the page in English and Japanese; "{name}" marks a placeholder. The keyed
// texts of the transfer, preset and MIDI screens are here; the editor's own texts are in editorTexts,
// the signal-flow labels in flowTexts.

import { kEditorTexts } from './editorTexts';
import { kFlowTexts } from './flowTexts';
import type { Text } from './textTypes';

export type { Text };

export const kDictionary = {
  effectChainLockLocked: {
    en: 'Effect lock is on: loading a patch keeps the current effects.',
    ja: 'エフェクトロック中：パッチを読み込んでも現在のエフェクトはそのままです。',
  },
  effectChainLockUnlocked: {
    en: 'Effect lock is off: loading a patch also loads its effects.',
    ja: 'エフェクトロック解除中：パッチを読み込むとエフェクトも読み込まれます。',
  },
  effectChainCopy: { en: 'Copy the effect chain', ja: 'エフェクトチェーンをコピー' },
  effectChainPaste: { en: 'Paste the effect chain', ja: 'エフェクトチェーンを貼り付け' },
  moduleParamsCopy: { en: "Copy this module's settings", ja: 'このモジュールの設定をコピー' },
  moduleParamsPaste: { en: 'Paste settings into this module', ja: 'このモジュールに設定を貼り付け' },
  clipboardCopyFailedTitle: { en: 'Copy failed', ja: 'コピーできませんでした' },
  clipboardCopyFailedBody: {
    en: 'The settings could not be placed on the clipboard. Please try again.',
    ja: '設定をクリップボードにコピーできませんでした。もう一度お試しください。',
  },
  clipboardPasteFailedTitle: { en: 'Paste failed', ja: '貼り付けできませんでした' },
  clipboardReadFailedBody: {
    en: 'The clipboard could not be read, or it holds no settings that fit here.',
    ja: 'クリップボードを読み取れないか、ここに貼り付けられる設定が入っていません。',
  },
  midiLearnEntryTooltip: {
    en: 'MIDI learn: assign hardware controllers to knobs',
    ja: 'MIDIラーン：ハードウェアのコントローラーをノブに割り当てます',
  },
  midiLearnSetDefaultTooltip: {
    en: 'Save these assignments as the default MIDI map for new instances',
    ja: 'この割り当てを新しいインスタンスの既定のMIDIマップとして保存します',
  },
  midiLearnKnobModeTooltip: {
    en: 'How a hardware controller takes over a knob',
    ja: 'ハードウェアのコントローラーがノブを操作し始めるときの動き',
  },
  knobModeJumpDesc: { en: "Jump straight to the controller's value", ja: 'コントローラーの値へすぐに移動します' },
  knobModePickupDesc: {
    en: 'Take over once the controller reaches the current value',
    ja: 'コントローラーが現在の値に達してから追従します',
  },
  knobModeScalingDesc: {
    en: 'Scale movement relative to the current value',
    ja: '現在の値を基準に、動きを比例させて反映します',
  },
  presetSaveAs: { en: 'Save as…', ja: '名前を付けて保存…' },
  presetLoad: { en: 'Load…', ja: '読み込み…' },
  presetPrevInFolder: { en: 'Previous patch in this folder', ja: 'このフォルダーの前のパッチ' },
  presetNextInFolder: { en: 'Next patch in this folder', ja: 'このフォルダーの次のパッチ' },
  presetPrevInScope: { en: 'Previous patch', ja: '前のパッチ' },
  presetNextInScope: { en: 'Next patch', ja: '次のパッチ' },
  toneNavPrev: { en: 'Previous tone', ja: '前のトーン' },
  toneNavNext: { en: 'Next tone', ja: '次のトーン' },
  toneLinked: {
    en: 'Upper and lower are linked: edits change both tones.',
    ja: 'アッパーとロワーはリンク中：編集すると両方のトーンが変わります。',
  },
  toneUnlinked: {
    en: 'Upper and lower are not linked: edits change this tone only.',
    ja: 'アッパーとロワーはリンクしていません：編集はこのトーンだけに反映されます。',
  },
  expandTones: { en: 'Show both tones, one above the other', ja: '両方のトーンを上下に並べて表示' },
  collapseTones: { en: 'Show one tone at a time', ja: 'トーンを1つずつ表示' },
  expandTonesUnavailable: {
    en: 'The screen is not tall enough to show both tones',
    ja: '画面の高さが足りないため、両方のトーンは表示できません',
  },
  resize: { en: 'Drag to resize the window', ja: 'ドラッグしてウィンドウのサイズを変更' },
  flowOverlayToggleOn: { en: 'Show the signal flow', ja: '信号の流れを表示' },
  flowOverlayToggleOff: { en: 'Hide the signal flow', ja: '信号の流れを非表示' },
  presetMenuPinOff: { en: 'Keep the preset menu open', ja: 'プリセットメニューを開いたままにする' },
  presetMenuPinOn: { en: 'Let the preset menu close again', ja: 'プリセットメニューの固定を解除' },
  presetBrowserOpen: { en: 'Open the preset browser', ja: 'プリセットブラウザーを開く' },
  presetBrowserScope: {
    en: '◀▶ cycles through: {name} — click to open the browser',
    ja: '◀▶ で切り替える範囲：{name} — クリックでブラウザーを開きます',
  },
  presetBrowserTagEditHint: {
    en: 'Tag edit: choose a patch, then use the number keys to add or remove its tags.',
    ja: 'タグ編集：パッチを選び、数字キーでタグを付けたり外したりします。',
  },
  presetBrowserRestoreHint: {
    en: 'Return to the sound you had before browsing',
    ja: 'ブラウズを始める前の音に戻します',
  },
  manualTooltip: { en: 'Help', ja: 'ヘルプ' },
  manualOnline: { en: 'Online manual', ja: 'オンラインマニュアル' },
  manualPdf: { en: 'Manual (PDF)', ja: 'マニュアル（PDF）' },
  dialogOk: { en: 'OK', ja: 'OK' },
  dialogCancel: { en: 'Cancel', ja: 'キャンセル' },
  dialogSend: { en: 'Send', ja: '送信' },
  dialogContinue: { en: 'Continue', ja: '続行' },
  sysexDumpErrorTitle: { en: 'Sending to the MKS-80 failed', ja: 'MKS-80への送信に失敗しました' },
  sysexDumpErrorContent: {
    en: 'The sound could not be sent to the MKS-80. Check the MIDI output port and cables.',
    ja: '音色をMKS-80に送信できませんでした。MIDI出力ポートとケーブルを確認してください。',
  },
  sysexImportErrorTitle: { en: 'Import failed', ja: 'インポートに失敗しました' },
  sysexImportPayloadEmpty: {
    en: 'The file is empty, or no destination folder was chosen.',
    ja: 'ファイルが空か、保存先のフォルダーが選ばれていません。',
  },
  sysexImportNoDat: {
    en: 'No SysEx messages were found. This file is not an MKS-80 bulk dump.',
    ja: 'SysExメッセージが見つかりません。このファイルはMKS-80のバルクダンプではありません。',
  },
  sysexImportForeignManufacturer: {
    en: 'SysEx messages were found, but the manufacturer ID is not Roland (found: {ids}). This file is not a Roland MKS-80 bulk dump.',
    ja: 'SysExメッセージは見つかりましたが、メーカーIDがRolandではありません（検出：{ids}）。このファイルはRoland MKS-80のバルクダンプではありません。',
  },
  sysexImportNoDatInSysex: {
    en: 'The file holds Roland SysEx messages, but no bulk-dump data (DAT).',
    ja: 'RolandのSysExメッセージはありますが、バルクダンプのデータ（DAT）が含まれていません。',
  },
  sysexImportIprOnly: {
    en: 'The file holds only single-parameter messages (IPR), not a bulk dump.',
    ja: 'このファイルには単一パラメーターのメッセージ（IPR）しかなく、バルクダンプではありません。',
  },
  sysexImportAprUnusable: {
    en: 'The file holds tone or patch messages (APR/PGR) but no bulk-dump data (DAT), so no patches can be made from it.',
    ja: 'トーンやパッチのメッセージ（APR/PGR）はありますが、バルクダンプのデータ（DAT）がないため、パッチを作れません。',
  },
  sysexImportDatUnusable: {
    en: 'The bulk-dump data (DAT) is incomplete; no patch could be read from it.',
    ja: 'バルクダンプのデータ（DAT）が不完全で、パッチを読み取れませんでした。',
  },
  sysexImportDecodeFailed: { en: 'Decode failed: {err}', ja: 'デコードに失敗しました：{err}' },
  sysexImportWriteFailed: {
    en: 'The patch files could not be written.',
    ja: 'パッチファイルを書き込めませんでした。',
  },
  sysexImportCompleteTitle: { en: 'Import complete', ja: 'インポートが完了しました' },
  sysexImportCompleteContent: {
    en: 'Wrote {p} patches.\nFolder: {patchDir}',
    ja: '{p} 個のパッチを書き出しました。\nフォルダー：{patchDir}',
  },
  sysexImportPartialTitle: { en: 'Import partly done', ja: 'インポートは一部だけ完了しました' },
  sysexImportPartialContent: {
    en: 'Wrote {p} patches; {f} could not be written.\nFirst error: {err}\nFolder: {patchDir}',
    ja: '{p} 個のパッチを書き出しましたが、{f} 個は書き込めませんでした。\n最初のエラー：{err}\nフォルダー：{patchDir}',
  },
  sysexExportErrorTitle: { en: 'Export failed', ja: 'エクスポートに失敗しました' },
  sysexExportEncodeFailed: { en: 'Encoding failed: {err}', ja: 'エンコードに失敗しました：{err}' },
  sysexExportFailedFallback: {
    en: 'The MIDI file could not be written.',
    ja: 'MIDIファイルを書き出せませんでした。',
  },
  sysexImportFailedFallback: {
    en: 'The file could not be read.',
    ja: 'ファイルを読み込めませんでした。',
  },
  sysexExportCompleteTitle: { en: 'Export complete', ja: 'エクスポートが完了しました' },
  sysexExportCompleteContent: { en: 'Wrote to {path}.', ja: '{path} に書き出しました。' },
  sysexExportCurrentPatch: { en: 'Current patch as a MIDI file…', ja: '現在のパッチをMIDIファイルに…' },
  sysexExportBankBuilder: { en: 'Bank Builder…', ja: 'バンクビルダー…' },
  bankBuilderTitle: {
    en: 'Bank Builder — MKS-80 8 bank (64 patches + 64 tones)',
    ja: 'バンクビルダー — MKS-80 8バンク（64パッチ＋64トーン）',
  },
  bankBuilderDesc: {
    en: 'Choose a patch for each of the 32 slots. The file is written as an MKS-80 bulk dump that the unit can load.',
    ja: '32のスロットそれぞれにパッチを選びます。MKS-80に読み込めるバルクダンプとしてファイルに書き出します。',
  },
  bankBuilderColPatch: { en: 'Patch', ja: 'パッチ' },
  bankBuilderColTone: { en: 'Tones', ja: 'トーン' },
  bankBuilderInit: { en: 'Init', ja: 'Init' },
  bankBuilderDummy: { en: 'Placeholder', ja: 'ダミー' },
  bankBuilderResetToInit: { en: 'Reset to Init', ja: 'Initに戻す' },
  bankBuilderCreate: { en: 'Create MIDI file…', ja: 'MIDIファイルを作成…' },
  bankBuilderInitMissing: {
    en: 'The Init patch could not be read, so the bank cannot be built.',
    ja: 'Initパッチを読み込めないため、バンクを作成できません。',
  },
  presetErrorTitle: { en: 'Preset error', ja: 'プリセットエラー' },
  presetErrorFallback: {
    en: 'The preset operation did not succeed.',
    ja: 'プリセットの操作を完了できませんでした。',
  },
  hostVersionMismatchTitle: { en: '{product} version mismatch', ja: '{product} のバージョンが一致しません' },
  hostVersionMismatchBody: {
    en: '{product} plug-in: {host}\nEditor page: {ui}\n\nPlease reinstall {product} so that both come from the same release.',
    ja: '{product} プラグイン本体：{host}\nエディター画面：{ui}\n\n両方が同じリリースになるよう、{product} を再インストールしてください。',
  },
  hostVersionOlder: { en: 'an older version', ja: '古いバージョン' },
  sysexImportFromFile: { en: 'From a file…', ja: 'ファイルから…' },
  sysexImportFromHardware: { en: 'From the MKS-80…', ja: 'MKS-80から…' },
  mksBulkDumpWaitingTitle: { en: 'Waiting for the MKS-80', ja: 'MKS-80を待っています' },
  mksBulkDumpWaitingContent: {
    en: 'Start a bulk dump on the MKS-80 now. Its data will be received here.',
    ja: 'MKS-80でバルクダンプを開始してください。データはここで受信します。',
  },
  mksChoosePortsFirst: {
    en: 'Choose the MIDI ports the MKS-80 is connected to first.',
    ja: '先にMKS-80をつないだMIDIポートを選んでください。',
  },
  mksBulkDumpReceivedTitle: { en: 'Bulk dump received', ja: 'バルクダンプを受信しました' },
  mksBulkDumpReceivedContent: {
    en: 'Received {n} DAT messages from MKS-80. Choose how to save:',
    ja: 'MKS-80から {n} 個のDATメッセージを受信しました。保存方法を選んでください：',
  },
  mksBulkDumpChoicePatchTone: { en: 'Patch files (.cvp)', ja: 'パッチファイル（.cvp）' },
  mksBulkDumpChoiceMid: { en: 'MIDI file (.mid)', ja: 'MIDIファイル（.mid）' },
  mksBulkDumpErrorTitle: { en: 'Bulk dump failed', ja: 'バルクダンプに失敗しました' },
  mksBulkDumpTimeoutMessage: {
    en: 'The MKS-80 stopped answering. Check the MIDI ports and cables, then try again.',
    ja: 'MKS-80からの応答が途絶えました。MIDIポートとケーブルを確認して、もう一度お試しください。',
  },
  mksBulkDumpRefusedMessage: {
    en: 'The MKS-80 refused the transfer. Check that its memory protect is off and its MIDI settings (unit number, exclusive on), then try again.',
    ja: 'MKS-80が転送を拒否しました。メモリープロテクトがオフになっていること、MIDI設定（ユニット番号、エクスクルーシブ受信）を確認して、もう一度お試しください。',
  },
  mksBulkDumpDiscontinuedMessage: {
    en: 'The MKS-80 discontinued the transfer after a damaged message. Check the MIDI cables and the MIDI settings (ports, unit number), then try again.',
    ja: 'MKS-80が、壊れたメッセージを受け取ったため転送を中止しました。MIDIケーブルとMIDI設定（ポート、ユニット番号）を確認して、もう一度お試しください。',
  },
  mksSendFailedMessage: {
    en: 'Nothing was sent to the MKS-80: {reason}.',
    ja: 'MKS-80には何も送信されませんでした（{reason}）。',
  },
  mksBulkDumpFailedFallback: {
    en: 'The bulk dump could not be completed.',
    ja: 'バルクダンプを完了できませんでした。',
  },
  mksBulkDumpMidSaveCompleteTitle: { en: 'Bulk dump saved', ja: 'バルクダンプを保存しました' },
  mksBulkDumpMidSaveCompleteContent: {
    en: 'Saved {n} DAT messages to:\n{path}',
    ja: '{n} 個のDATメッセージを保存しました：\n{path}',
  },
  sysexDumpFromCurrentPatch: { en: 'Send the current patch', ja: '現在のパッチを送信' },
  sysexDumpFromMidFile: { en: 'Send a bulk dump file…', ja: 'バルクダンプファイルを送信…' },
  midiPortMenuTooltip: { en: 'MIDI ports for the MKS-80', ja: 'MKS-80用のMIDIポート' },
  midiPortInLabel: { en: 'In', ja: '入力' },
  midiPortOutLabel: { en: 'Out', ja: '出力' },
  midiPortNone: { en: 'None', ja: 'なし' },
  midiPortNoDevices: { en: 'No MIDI devices found', ja: 'MIDIデバイスが見つかりません' },
  midiPortBusyTitle: { en: 'MIDI port unavailable', ja: 'MIDIポートを使用できません' },
  midiPortOpenFailed: {
    en: 'The MIDI port could not be opened. Another program may be using it.',
    ja: 'MIDIポートを開けませんでした。別のアプリケーションが使用している可能性があります。',
  },
  presetLibraryAccessErrorTitle: { en: 'Preset folder unavailable', ja: 'プリセットフォルダーにアクセスできません' },
  addMissingFactoryPresets: { en: 'Restore Factory Presets', ja: 'ファクトリープリセットを復元' },
  factoryPresetsAdded: {
    en: 'Added {count} files. Existing files were preserved.',
    ja: '{count} 個のファイルを追加しました。既存のファイルはそのまま残っています。',
  },
  factoryPresetsFailed: {
    en: 'The factory presets could not be restored: {detail}',
    ja: 'ファクトリープリセットを復元できませんでした：{detail}',
  },
  presetLibraryAccessErrorBody: {
    en: 'Corvel-9 could not read its preset folder:\n{root}',
    ja: 'Corvel-9 がプリセットフォルダーを読み込めませんでした：\n{root}',
  },
  presetLibraryAccessErrorMacSteps: {
    en: 'Open System Settings → Privacy & Security → Files and Folders, and allow your host application to access the Documents folder.',
    ja: 'システム設定 → プライバシーとセキュリティ → ファイルとフォルダー を開き、ホストアプリケーションに「書類」フォルダーへのアクセスを許可してください。',
  },
  dumpMidFilePrepareTitle: { en: 'Prepare the MKS-80', ja: 'MKS-80の準備' },
  dumpMidFilePrepareContent: {
    en: 'Set the MKS-80 to receive a bulk dump, then choose Continue and pick the file to send.',
    ja: 'MKS-80をバルクダンプの受信待ちにしてから「続行」を選び、送信するファイルを選んでください。',
  },
  dumpMidFileWaitingTitle: { en: 'Waiting for the MKS-80', ja: 'MKS-80を待っています' },
  dumpMidFileWaitingContent: {
    en: 'Waiting for the MKS-80 to accept the bulk dump…\nStart the bulk dump load on the MKS-80 now: the transfer begins when it asks for the data. There is no time limit; choose Cancel to stop waiting.',
    ja: 'MKS-80がバルクダンプを受け付けるのを待っています…\nMKS-80でバルクダンプのロード（受信）を開始してください。MKS-80がデータを要求すると転送が始まります。待ち時間に制限はありません。待つのをやめるときは「キャンセル」を選んでください。',
  },
  dumpMidFileSendingTitle: { en: 'Sending to the MKS-80', ja: 'MKS-80に送信中' },
  dumpMidFileSendingContent: {
    en: 'Sent {sent} / {total} DAT messages so far. Do not turn off the MKS-80 or unplug MIDI cables.',
    ja: 'これまでに {sent} / {total} 個のDATメッセージを送信しました。MKS-80の電源を切ったり、MIDIケーブルを抜いたりしないでください。',
  },
  dumpMidFileCompleteTitle: { en: 'Bulk dump sent', ja: 'バルクダンプを送信しました' },
  dumpMidFileCompleteContent: {
    en: 'Sent {n} DAT messages to the MKS-80.',
    ja: 'MKS-80に {n} 個のDATメッセージを送信しました。',
  },
  dumpMidFileErrorTitle: { en: 'Sending the bulk dump failed', ja: 'バルクダンプの送信に失敗しました' },
  dumpMidFileFailedFallback: {
    en: 'The bulk dump could not be sent to the MKS-80.',
    ja: 'バルクダンプをMKS-80に送信できませんでした。',
  },
  ...kEditorTexts,
  ...kFlowTexts,
} satisfies Record<string, Text>;

export type TextKey = keyof typeof kDictionary;
