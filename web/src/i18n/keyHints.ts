// Hint popover texts by key: the patch and SysEx panels, the hint language, and every effect knob.

import { hint, type HintEntry } from './hintTypes';

const rate = (en: string, ja: string) => hint('Rate', en, 'レート', ja);
const depth = (en: string, ja: string) => hint('Depth', en, 'デプス', ja);
const feedback = (en: string, ja: string) => hint('Feedback', en, 'フィードバック', ja);
const mix = hint(
  'Mix',
  'The balance between the dry and the effected sound.',
  'ミックス',
  '原音とエフェクト音のバランスです。',
);
const width = hint(
  'Width',
  'The stereo width of the effect; 100 % is natural, 200 % extra wide.',
  'ステレオ幅',
  'エフェクトのステレオの広がりです。100 %で自然、200 %でより広くなります。',
);
const stereo = (en: string, ja: string) => hint('Stereo', en, 'ステレオ', ja);

export const kKeyHints: Record<string, HintEntry> = {
  patch: hint(
    'Patch',
    [
      'A patch is a whole sound: both tones, the key mode and performance settings, and the effect chain.',
      'Load, save and step through patches from the preset menu.',
    ],
    'パッチ',
    [
      'パッチは音色全体です。2つのトーン、キーモードや演奏設定、エフェクトチェーンを含みます。',
      'プリセットメニューでパッチの読み込み、保存、切り替えができます。',
    ],
  ),
  sysex: hint(
    'SysEx',
    [
      'Exchanges sounds with a Roland MKS-80 over MIDI System Exclusive: import its bulk dumps as patches, export patches as MIDI files, and send sounds to the unit.',
      'Choose the MIDI ports the MKS-80 is connected to first.',
    ],
    'SysEx',
    [
      'MIDIシステムエクスクルーシブでRoland MKS-80と音色をやり取りします。バルクダンプをパッチとして取り込み、パッチをMIDIファイルに書き出し、本体へ音色を送信できます。',
      '先にMKS-80をつないだMIDIポートを選んでください。',
    ],
  ),
  hintLanguage: hint(
    'Language',
    'The language of the editor and of these hints.',
    '言語',
    'エディターとこのヒントの表示言語です。',
  ),

  'fx.synthChorus.model': hint(
    'Model',
    'Which classic synthesizer chorus circuit is modelled.',
    'モデル',
    'モデリングするシンセサイザー内蔵コーラスの回路を選びます。',
  ),
  'fx.synthChorus.mode': hint(
    'Mode',
    'Chorus I is subtle, II deeper, I+II the richest combination.',
    'モード',
    'Iは控えめ、IIは深め、I+IIは両方を組み合わせた最も豊かなコーラスです。',
  ),
  'fx.synthChorus.width': width,
  'fx.synthChorus.amount': hint(
    'Amount',
    'How much chorus is added to the sound.',
    'アマウント',
    'コーラスをどれだけ加えるかです。',
  ),

  'fx.studioChorus.mode': hint(
    'Mode',
    'Four chorus settings, from gentle to deep.',
    'モード',
    '穏やかなものから深いものまで、4種類のコーラス設定です。',
  ),
  'fx.studioChorus.width': width,

  'fx.digitalChorus.rate': rate('The speed of the chorus modulation.', 'コーラスの揺れの速さです。'),
  'fx.digitalChorus.depth': depth('How far the delay times are modulated.', 'ディレイタイムを揺らす深さです。'),
  'fx.digitalChorus.width': width,
  'fx.digitalChorus.feedback': feedback(
    'Feeds the chorus back into itself for a more resonant sound.',
    'コーラス音を入力に戻し、より響きのある音にします。',
  ),
  'fx.digitalChorus.mix': mix,
  'fx.digitalChorus.voices': hint(
    'Voices',
    'The number of chorus voices layered together.',
    'ボイス',
    '重ねるコーラスの声部の数です。',
  ),
  'fx.digitalChorus.detune': hint(
    'Detune',
    'How far the chorus voices are spread apart.',
    'デチューン',
    'コーラスの各声部の間隔の広さです。',
  ),

  'fx.delay.mode': hint(
    'Mode',
    'Sync sets the delay time as a note length at the host tempo; Free sets it in milliseconds.',
    'モード',
    'Syncはホストのテンポに合わせた音符の長さで、Freeはミリ秒でディレイタイムを決めます。',
  ),
  'fx.delay.syncTime': hint(
    'Time',
    'The delay time as a note length at the host tempo.',
    'タイム',
    'ホストのテンポに合わせた、音符の長さによるディレイタイムです。',
  ),
  'fx.delay.freeTime': hint('Time', 'The delay time in milliseconds.', 'タイム', 'ミリ秒単位のディレイタイムです。'),
  'fx.delay.stereo': stereo(
    'Mono repeats in the centre; Ping-Pong bounces between left and right.',
    'Monoは中央で、Ping-Pongは左右に交互に繰り返します。',
  ),
  'fx.delay.feedback': feedback('How many times the echo repeats.', 'エコーを繰り返す回数（量）です。'),
  'fx.delay.tone': hint(
    'Tone',
    'Darkens the repeats; lower values sound more like tape.',
    'トーン',
    '繰り返し音を暗くします。下げるほどテープエコーのような音になります。',
  ),
  'fx.delay.width': width,
  'fx.delay.mix': mix,

  'fx.phaser.rate': rate('The speed of the phaser sweep.', 'フェイザーのスイープの速さです。'),
  'fx.phaser.depth': depth('How far the sweep travels.', 'スイープの幅です。'),
  'fx.phaser.feedback': feedback(
    'Strengthens the notches for a sharper, more vocal sweep.',
    'ノッチを強め、より鋭く声のようなスイープにします。',
  ),
  'fx.phaser.stages': hint(
    'Stages',
    'More stages give more notches and a denser sweep.',
    'ステージ',
    'ステージを増やすほどノッチが増え、密度の高いスイープになります。',
  ),
  'fx.phaser.center': hint(
    'Center',
    'The frequency the sweep moves around.',
    'センター',
    'スイープの中心になる周波数です。',
  ),
  'fx.phaser.stereo': stereo(
    'Stereo sweeps the two channels in opposite directions.',
    'Stereoでは左右のチャンネルを逆向きにスイープします。',
  ),
  'fx.phaser.mix': mix,
  'fx.phaser.sharp': hint('Sharp', 'The sharpness of the notches.', 'シャープ', 'ノッチの鋭さです。'),

  'fx.flanger.rate': rate('The speed of the flanger sweep.', 'フランジャーのスイープの速さです。'),
  'fx.flanger.depth': depth('How far the sweep travels.', 'スイープの幅です。'),
  'fx.flanger.feedback': feedback(
    'Adds the metallic, jet-like resonance.',
    '金属的でジェット機のような響きを加えます。',
  ),
  'fx.flanger.manual': hint(
    'Manual',
    'The delay time the sweep moves around, which sets the pitch of the effect.',
    'マニュアル',
    'スイープの中心になるディレイタイムです。効果の音程感が決まります。',
  ),
  'fx.flanger.stereo': stereo(
    'Stereo sweeps the two channels in opposite directions.',
    'Stereoでは左右のチャンネルを逆向きにスイープします。',
  ),
  'fx.flanger.mix': mix,
  'fx.flanger.color': hint(
    'Color',
    'Inv inverts the feedback for a hollower sound.',
    'カラー',
    'Invはフィードバックを反転し、より空洞感のある音にします。',
  ),
  'fx.flanger.tzf': hint(
    'TZF',
    'Through-zero flanging: the sweep passes through zero delay, like two tape machines.',
    'TZF',
    'スルーゼロ・フランジング：2台のテープを使ったように、ディレイが0を通過します。',
  ),

  'fx.eq.lowGain': hint('Low Gain', 'Boosts or cuts the low band.', 'ローゲイン', '低域を持ち上げたり削ったりします。'),
  'fx.eq.lowFreq': hint('Low Freq', 'The corner frequency of the low band.', 'ロー周波数', '低域バンドの周波数です。'),
  'fx.eq.midGain': hint(
    'Mid Gain',
    'Boosts or cuts the mid band.',
    'ミッドゲイン',
    '中域を持ち上げたり削ったりします。',
  ),
  'fx.eq.midFreq': hint(
    'Mid Freq',
    'The centre frequency of the mid band.',
    'ミッド周波数',
    '中域バンドの中心周波数です。',
  ),
  'fx.eq.highGain': hint(
    'High Gain',
    'Boosts or cuts the high band.',
    'ハイゲイン',
    '高域を持ち上げたり削ったりします。',
  ),
  'fx.eq.highFreq': hint(
    'High Freq',
    'The corner frequency of the high band.',
    'ハイ周波数',
    '高域バンドの周波数です。',
  ),

  'fx.compressor.mode': hint(
    'Mode',
    'The character of the compressor.',
    'モード',
    'コンプレッサーのキャラクターです。',
    [
      ['Clean', 'Transparent control of level.', '音色を変えずに音量を整えます。'],
      ['Opto', 'Smooth and gentle, like an optical compressor.', '光学式のように滑らかで穏やかです。'],
      ['FET', 'Fast and punchy.', '速く、パンチのある効き方です。'],
      ['Vari-Mu', 'Soft and warm, like a tube compressor.', '真空管式のように柔らかく温かい効き方です。'],
    ],
  ),
  'fx.compressor.thresh': hint(
    'Threshold',
    'The level above which compression starts.',
    'スレッショルド',
    'これを超えた音量から圧縮が始まります。',
  ),
  'fx.compressor.ratio': hint(
    'Ratio',
    'How strongly the level above the threshold is reduced.',
    'レシオ',
    'スレッショルドを超えた音量をどれだけ強く抑えるかです。',
  ),
  'fx.compressor.knee': hint(
    'Knee',
    'How gradually compression sets in around the threshold.',
    'ニー',
    'スレッショルド付近で圧縮がどれだけ緩やかに始まるかです。',
  ),
  'fx.compressor.attack': hint(
    'Attack',
    'How quickly the compressor reacts to a louder sound.',
    'アタック',
    '大きな音にどれだけ速く反応するかです。',
  ),
  'fx.compressor.release': hint(
    'Release',
    'How quickly the compressor lets go when the sound gets quieter.',
    'リリース',
    '音が小さくなったとき、どれだけ速く圧縮を戻すかです。',
  ),
  'fx.compressor.mix': hint(
    'Mix',
    'Blends the compressed with the dry sound (parallel compression).',
    'ミックス',
    '圧縮した音と原音を混ぜます（パラレルコンプレッション）。',
  ),

  'fx.distortion.algo': hint('Algorithm', 'The kind of distortion.', 'アルゴリズム', '歪みの種類です。', [
    ['Clip', 'Hard clipping: edgy and aggressive.', 'ハードクリップ：荒々しく攻撃的です。'],
    ['Overdrive', 'Smooth, amp-like saturation.', 'アンプのような滑らかな飽和感です。'],
    ['Waveshaper', 'Folds the wave for bright, synthetic harmonics.', '波形を折り返し、明るく人工的な倍音を作ります。'],
    ['Tube', 'Warm, asymmetric tube saturation.', '温かく非対称な真空管の飽和感です。'],
    ['Tape', 'Soft, compressed tape saturation.', '柔らかく圧縮されたテープの飽和感です。'],
  ]),
  'fx.distortion.drive': hint(
    'Drive',
    'How hard the signal is driven into the distortion.',
    'ドライブ',
    '歪みにどれだけ強く信号を送り込むかです。',
  ),
  'fx.distortion.output': hint(
    'Output',
    'The level after the distortion, to match the dry sound.',
    'アウトプット',
    '歪ませた後の音量です。原音とそろえるのに使います。',
  ),
  'fx.distortion.mix': mix,

  'fx.reverb.mode': hint('Mode', 'The kind of space.', 'モード', '空間の種類です。', [
    ['Hall', 'A large concert hall.', '大きなコンサートホール。'],
    ['Plate', 'A bright, dense plate reverb.', '明るく密度の高いプレートリバーブ。'],
    ['Room', 'A smaller room.', '小さめの部屋。'],
  ]),
  'fx.reverb.preDelay': hint(
    'Pre-Delay',
    'The gap before the reverb begins, which keeps the dry sound clear.',
    'プリディレイ',
    '残響が始まるまでの間隔です。原音をはっきり保ちます。',
  ),
  'fx.reverb.decay': hint(
    'Decay',
    'How long the reverb takes to die away.',
    'ディケイ',
    '残響が消えるまでの長さです。',
  ),
  'fx.reverb.damping': hint(
    'Damping',
    'How quickly the high frequencies fade in the tail.',
    'ダンピング',
    '残響の中で高域がどれだけ早く減衰するかです。',
  ),
  'fx.reverb.diffusion': hint(
    'Diffusion',
    'How dense and smooth the reflections are.',
    'ディフュージョン',
    '反射音の密度と滑らかさです。',
  ),
  'fx.reverb.tone': hint('Tone', 'The brightness of the reverb.', 'トーン', '残響の明るさです。'),
  'fx.reverb.width': width,
  'fx.reverb.mix': mix,

  'fx.pitchChorus.pitchA': hint(
    'Pitch A',
    'The pitch offset of voice A, in cents.',
    'ピッチA',
    'ボイスAの音程のずれ（セント）です。',
  ),
  'fx.pitchChorus.pitchB': hint(
    'Pitch B',
    'The pitch offset of voice B, in cents.',
    'ピッチB',
    'ボイスBの音程のずれ（セント）です。',
  ),
  'fx.pitchChorus.delayA': hint('Delay A', 'The delay of voice A.', 'ディレイA', 'ボイスAの遅れです。'),
  'fx.pitchChorus.delayB': hint('Delay B', 'The delay of voice B.', 'ディレイB', 'ボイスBの遅れです。'),
  'fx.pitchChorus.modDepth': hint(
    'Mod Depth',
    'How far the voices are modulated.',
    'モジュレーション・デプス',
    '各ボイスを揺らす深さです。',
  ),
  'fx.pitchChorus.modRate': hint(
    'Mod Rate',
    'The speed of the modulation.',
    'モジュレーション・レート',
    '揺れの速さです。',
  ),
  'fx.pitchChorus.feedback': feedback(
    'Feeds the shifted voices back for a shimmering sound.',
    'ピッチをずらした音を戻し、きらめくような音にします。',
  ),
  'fx.pitchChorus.mix': mix,

  'fx.arp.mode': hint('Mode', 'The order in which held notes are played.', 'モード', '押さえた音を演奏する順番です。', [
    ['Up', 'From lowest to highest.', '低い音から高い音へ。'],
    ['Down', 'From highest to lowest.', '高い音から低い音へ。'],
    ['Up-Down', 'Up, then down again.', '上がってから下がります。'],
    ['Random', 'In random order.', 'ランダムな順番で。'],
    ['Played', 'In the order the keys were pressed.', '鍵を押した順番で。'],
    ['Chord', 'All held notes together, as a repeated chord.', '押さえた音すべてを和音として繰り返します。'],
  ]),
  'fx.arp.range': hint('Range', 'How many octaves the pattern spans.', 'レンジ', 'パターンが広がるオクターブ数です。'),
  'fx.arp.rate': hint(
    'Rate',
    'The note length of each step at the host tempo.',
    'レート',
    'ホストのテンポに合わせた、1ステップの音符の長さです。',
  ),
  'fx.arp.gate': hint(
    'Gate',
    'How long each note sounds within its step.',
    'ゲート',
    '各ステップの中で音が鳴る長さです。',
  ),
  'fx.arp.swing': hint(
    'Swing',
    'Delays every second step for a shuffled feel.',
    'スウィング',
    '2ステップ目ごとに遅らせ、跳ねたノリにします。',
  ),
  'fx.arp.hold': hint(
    'Hold',
    'Keeps the pattern playing after the keys are released.',
    'ホールド',
    '鍵を離してもパターンを演奏し続けます。',
  ),
};
