// The editor's own interface texts (buttons, headings, placeholders) in English and Japanese; part of
// the one dictionary. Panel legends in capitals, names and data stay as written and are not here.

import type { Text } from './textTypes';

export const kEditorTexts = {
  toneTabEdit: { en: 'Edit', ja: '編集中' },
  linkTones: { en: 'Link Upper/Lower', ja: 'アッパー/ロワーをリンク' },
  unlinkTones: { en: 'Unlink Upper/Lower', ja: 'アッパー/ロワーのリンクを解除' },
  expandTonesButton: { en: 'Expand tones', ja: '両トーンを表示' },
  collapseTonesButton: { en: 'Collapse tones', ja: '1トーン表示' },
  savePatch: { en: 'Save patch', ja: 'パッチを保存' },
  waitingForSchema: {
    en: 'waiting for parameter schema from host...',
    ja: 'ホストからパラメーター情報を待っています…',
  },
  valueEntryPanel: { en: 'Panel 0–100', ja: 'パネル 0–100' },
  valueEntryRaw: { en: 'Value', ja: '実際の値' },
  valueEntryInvalid: { en: 'This value cannot be used here', ja: 'この値は入力できません' },
  flowOverlay: { en: 'Flow', ja: '信号の流れ' },

  licensesTitle: { en: 'Licenses', ja: 'ライセンス' },
  licensesCreditLink: { en: 'Licenses', ja: 'ライセンス' },
  licensesCore: { en: 'Core & Plugin SDKs', ja: 'コアとプラグインSDK' },
  licensesPluginSdks: { en: 'Plugin SDKs', ja: 'プラグインSDK' },
  licensesBackend: { en: 'Backend Dependencies', ja: 'バックエンドの依存ライブラリ' },
  licensesFrontend: { en: 'Frontend Dependencies', ja: 'フロントエンドの依存パッケージ' },
  licensesColLibrary: { en: 'Library', ja: 'ライブラリ' },
  licensesColLicense: { en: 'License', ja: 'ライセンス' },
  licensesColUsedIn: { en: 'Used in', ja: '使用箇所' },
  licensesColPackage: { en: 'Package', ja: 'パッケージ' },
  licensesColPublisher: { en: 'Publisher', ja: '提供元' },
  licensesColRepository: { en: 'Repository', ja: 'リポジトリ' },
  licensesShowText: { en: 'Show license text', ja: 'ライセンス文を表示' },
  licensesNotGenerated: {
    en: 'License information is not generated yet. It will be generated automatically at build time.',
    ja: 'ライセンス情報はまだ生成されていません。ビルド時に自動で生成されます。',
  },
  dialogClose: { en: 'Close', ja: '閉じる' },

  clipboardCopied: { en: 'Copied', ja: 'コピーしました' },
  clipboardPasted: { en: 'Pasted', ja: '貼り付けました' },

  browserTitle: { en: 'Presets', ja: 'プリセット' },
  browserSearchPlaceholder: { en: 'Search name, folder, tag…', ja: '名前・フォルダー・タグで検索…' },
  browserClearSearch: { en: 'Clear search', ja: '検索をクリア' },
  browserTagEdit: { en: 'Tag edit', ja: 'タグ編集' },
  browserRestore: { en: 'Restore', ja: '元に戻す' },
  browserClose: { en: 'Close browser', ja: 'ブラウザーを閉じる' },
  browserAll: { en: 'All', ja: 'すべて' },
  browserFavorites: { en: 'Favorites', ja: 'お気に入り' },
  browserRecent: { en: 'Recent', ja: '最近使ったもの' },
  browserUntagged: { en: 'Untagged', ja: 'タグなし' },
  browserNoResults: { en: 'No patches match these filters.', ja: 'この条件に合うパッチはありません。' },
  browserClearFilters: { en: 'Clear filters', ja: '条件をクリア' },
  browserAddFavorite: { en: 'Add to Favorites', ja: 'お気に入りに追加' },
  browserRemoveFavorite: { en: 'Remove from Favorites', ja: 'お気に入りから外す' },
  browserTagsLocked: { en: "This patch's tags can't be changed", ja: 'このパッチのタグは変更できません' },
  browserClearTags: { en: 'Clear', ja: 'クリア' },
  presetMenuEmpty: { en: 'No patches found', ja: 'パッチが見つかりません' },
  loadUpperTone: { en: 'Load Upper tone', ja: 'アッパートーンを読み込む' },
  loadLowerTone: { en: 'Load Lower tone', ja: 'ロワートーンを読み込む' },
  copyFromLower: { en: 'Copy from LOWER', ja: 'LOWERからコピー' },
  copyFromUpper: { en: 'Copy from UPPER', ja: 'UPPERからコピー' },

  ccLearn: { en: 'CC Learn', ja: 'CCラーン' },
  knobMode: { en: 'Knob Mode', ja: 'ノブモード' },
  knobModeJump: { en: 'Jump', ja: 'ジャンプ' },
  knobModePickup: { en: 'Pickup', ja: 'ピックアップ' },
  knobModeScaling: { en: 'Scaling', ja: 'スケーリング' },
  ccClearAssignment: { en: 'Clear CC assignment', ja: 'CCの割り当てを解除' },

  sysexImport: { en: 'Import', ja: 'インポート' },
  sysexExport: { en: 'Export', ja: 'エクスポート' },
  sysexDump: { en: 'Dump', ja: 'ダンプ' },
  dumpChecksumWarningTitle: { en: 'Damaged bulk dump', ja: '破損したバルクダンプ' },
  dumpChecksumWarningContent: {
    en: '{bad} of the {total} DAT messages in this file have a wrong checksum, so the data may be damaged. The MKS-80 would store it without noticing. Send it anyway?',
    ja: 'このファイルの {total} 個のDATメッセージのうち {bad} 個はチェックサムが合わず、データが壊れている可能性があります。MKS-80はそのまま保存してしまいます。それでも送信しますか？',
  },

  updateChip: { en: 'Update?', ja: 'アップデート？' },
  updateChipTitle: { en: 'Open account page to update', ja: 'アカウントページを開いてアップデート' },
} satisfies Record<string, Text>;
