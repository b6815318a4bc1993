// Hint popover texts for the tone, patch and global parameters, by parameter index.

import { ParamId as P } from '../params/ParamId';
import { hint, type HintEntry } from './hintTypes';

export const kParamHints: Record<number, HintEntry> = {
  [P.AssignMode]: hint(
    'Assign Mode', 'How notes are given to voices.',
    'アサインモード', '鍵盤で弾いた音をボイスに割り当てる方法です。',
    [
      ['Solo', 'One voice; the last note played sounds.', '1ボイス。最後に弾いた音が鳴ります。'],
      ['Unison-1', 'All voices play one note together, stacked for a thick sound.', 'すべてのボイスが1つの音を重ねて鳴らし、厚みのある音になります。'],
      ['Unison-2', 'Voices are shared among the held notes, several per note.', '押さえている音にボイスを分け合い、1音に複数のボイスを重ねます。'],
      ['Poly-1', 'One voice per note; a repeated note reuses its voice.', '1音に1ボイス。同じ音を弾き直すと同じボイスを使います。'],
      ['Poly-2', 'Four slightly detuned voices per note while the polyphony allows, otherwise one.', '1音に少しずつデチューンした4ボイスを重ねます。ポリフォニーが足りないときは1ボイスになります。'],
    ],
  ),
  [P.KeyMode]: hint(
    'Key Mode', 'How the upper and lower tones share the keyboard.',
    'キーモード', 'アッパーとロワーの2つのトーンで鍵盤をどう使うかを決めます。',
    [
      ['Whole', 'The upper tone plays across the whole keyboard.', '鍵盤全体でアッパートーンを演奏します。'],
      ['Dual', 'Both tones sound together on every key.', 'すべての鍵で両方のトーンが同時に鳴ります。'],
      ['Split-1', 'Split by key: lower tone below the split point, upper tone above.', 'スプリットポイントより下でロワー、上でアッパーを演奏します。'],
      ['Split-2', 'Split by MIDI channel: channel 1 plays the upper tone, channel 2 the lower.', 'MIDIチャンネルで分けます。チャンネル1でアッパー、チャンネル2でロワーを演奏します。'],
    ],
  ),
  [P.SplitPoint]: hint(
    'Split Point', 'The key where the keyboard divides between the lower and upper tones in a split key mode.',
    'スプリットポイント', 'キーボードをスプリットするときに、ロワーとアッパーの境目になる鍵です。',
  ),
  [P.Balance]: hint(
    'Balance', 'The level balance between the upper and lower tones.',
    'バランス', 'アッパートーンとロワートーンの音量バランスです。',
  ),
  [P.HoldMode]: hint(
    'Hold', 'Whether the sustain pedal holds the notes of this tone.',
    'ホールド', 'サステインペダルでこのトーンの音を伸ばすかどうかを決めます。',
    [
      ['MIDI', 'Follows the sustain pedal (controller 64).', 'サステインペダル（コントローラー64）に従います。'],
      ['On', 'Notes are held as if the pedal were down.', 'ペダルを踏んだままのように音を保持します。'],
      ['Off', 'The pedal is ignored.', 'ペダルを無視します。'],
    ],
  ),
  [P.VCO1BendMode]: hint(
    'VCO-1 Bend', 'How far the pitch bend moves VCO-1.',
    'VCO-1 ベンド', 'ピッチベンドでVCO-1の音程をどれだけ動かすかを決めます。',
    [
      ['Wide', 'Twice the bend range of the patch.', 'パッチのベンドレンジの2倍の幅で動かします。'],
      ['Norm', 'The bend range set for the patch.', 'パッチのベンドレンジで動かします。'],
      ['Off', 'VCO-1 ignores the bend.', 'VCO-1はベンドに反応しません。'],
    ],
  ),
  [P.VCO2BendMode]: hint(
    'VCO-2 Bend', 'How far the pitch bend moves VCO-2. Bending only one oscillator makes interval effects.',
    'VCO-2 ベンド', 'ピッチベンドでVCO-2の音程をどれだけ動かすかを決めます。片方だけを動かすと音程の変化が得られます。',
    [
      ['Wide', 'Twice the bend range of the patch.', 'パッチのベンドレンジの2倍の幅で動かします。'],
      ['Norm', 'The bend range set for the patch.', 'パッチのベンドレンジで動かします。'],
      ['Off', 'VCO-2 ignores the bend.', 'VCO-2はベンドに反応しません。'],
    ],
  ),
  [P.LFO2Mode]: hint(
    'LFO-2 Mode', 'What the modulation wheel and aftertouch do to this tone.',
    'LFO-2 モード', 'モジュレーションホイールとアフタータッチでこのトーンに何をかけるかを選びます。',
    [
      ['VCO', 'Vibrato: they bring in LFO-2, which moves the pitch.', 'ビブラート：LFO-2をかけて音程を揺らします。'],
      ['VCF', 'They open the filter cutoff.', 'フィルターのカットオフを開きます。'],
    ],
  ),
  [P.UnisonDetune]: hint(
    'Unison Detune', 'How far the stacked voices of the unison modes are spread apart in pitch.',
    'ユニゾン・デチューン', 'ユニゾンモードで重ねたボイスの音程をどれだけずらすかを決めます。',
  ),
  [P.PortamentoTime]: hint(
    'Glide', 'The time the pitch takes to slide from one note to the next. At zero there is no glide.',
    'グライド', '次の音へ音程が滑らかに移るまでの時間です。0でグライドしません。',
  ),
  [P.BendRange]: hint(
    'Bend Range', 'How far the pitch bend wheel moves the pitch, in semitones.',
    'ベンドレンジ', 'ピッチベンドホイールで音程を動かす幅（半音単位）です。',
  ),
  [P.OctaveShift]: hint(
    'Octave Shift', 'Moves the whole tone up or down by whole octaves.',
    'オクターブシフト', 'トーン全体をオクターブ単位で上下に移します。',
  ),
  [P.LFO2Rate]: hint(
    'LFO-2 Rate', 'The speed of the second LFO. With sync on it follows the host tempo.',
    'LFO-2 レート', '2つ目のLFOの速さです。シンクをオンにするとホストのテンポに合わせます。',
  ),
  [P.AftertouchSensitivity]: hint(
    'Aftertouch', 'How strongly the modulation wheel and aftertouch act: vibrato or a brighter filter, as LFO-2 Mode selects.',
    'アフタータッチ', 'モジュレーションホイールとアフタータッチの効きの強さです。LFO-2 モードに応じてビブラートまたはフィルターを開く量が変わります。',
  ),
  [P.StereoMode]: hint(
    'Stereo Mode', 'How the two tones reach the outputs.',
    'ステレオモード', '2つのトーンを出力へどう送るかを決めます。',
    [
      ['Mix', 'Both tones are mixed into both channels.', '両方のトーンを左右のチャンネルにミックスします。'],
      ['Separate', 'Upper on the left, lower on the right.', 'アッパーを左、ロワーを右に出力します。'],
    ],
  ),
  [P.VCO1Wave]: hint(
    'VCO-1 Waveform', 'The basic waveform of the first oscillator.',
    'VCO-1 波形', '1つ目のオシレーターの基本波形です。',
    [
      ['Triangle', 'Soft and round, few overtones.', '倍音が少なく、柔らかく丸い音です。', 'Triangle'],
      ['Sawtooth', 'Bright and full, all overtones.', 'すべての倍音を含む、明るく豊かな音です。', 'Sawtooth'],
      ['Pulse', 'Reedy and nasal; its width is set by the PWM section.', '鼻にかかったような音です。幅はPWMセクションで決まります。', 'Pulse'],
      ['Square', 'Hollow and woody, odd overtones only.', '奇数倍音だけを含む、空洞感のある木管のような音です。', 'Square'],
    ],
  ),
  [P.VCO2Wave]: hint(
    'VCO-2 Waveform', 'The basic waveform of the second oscillator, or noise.',
    'VCO-2 波形', '2つ目のオシレーターの基本波形、またはノイズです。',
    [
      ['Triangle', 'Soft and round, few overtones.', '倍音が少なく、柔らかく丸い音です。', 'Triangle'],
      ['Sawtooth', 'Bright and full, all overtones.', 'すべての倍音を含む、明るく豊かな音です。', 'Sawtooth'],
      ['Pulse', 'Reedy and nasal; its width is set by the PWM section.', '鼻にかかったような音です。幅はPWMセクションで決まります。', 'Pulse'],
      ['Noise', 'Noise instead of a pitched wave, for wind and percussion.', '音程のないノイズ。風の音や打楽器に使います。', 'Noise'],
    ],
  ),
  [P.VCO1Range]: hint(
    'VCO-1 Range', "The octave of the first oscillator, in organ footage: 32' is lowest, 2' highest.",
    'VCO-1 レンジ', "1つ目のオシレーターのオクターブです（フィート表記）。32'が最も低く、2'が最も高くなります。",
  ),
  [P.VCO2Range]: hint(
    'VCO-2 Range', "The octave of the second oscillator. LOW and HI go beyond the usual range.",
    'VCO-2 レンジ', '2つ目のオシレーターのオクターブです。LOWとHIは通常の範囲を超えた設定です。',
  ),
  [P.VCO2FineTune]: hint(
    'VCO-2 Fine Tune', 'Detunes the second oscillator by up to about half a semitone, for a richer, beating sound.',
    'VCO-2 ファインチューン', '2つ目のオシレーターを最大約半音の範囲で微調整し、うなりのある厚い音にします。',
  ),
  [P.VCO1ModMode]: hint(
    'VCO-1 Modulation', 'Whether the LFO and envelope modulation moves VCO-1, and in which direction.',
    'VCO-1 モジュレーション', 'LFOとエンベロープのモジュレーションをVCO-1にかけるかどうか、またその向きです。',
    [
      ['NRM', 'Normal direction.', '通常の向きでかけます。'],
      ['OFF', 'No modulation.', 'かけません。'],
      ['INV', 'Inverted direction.', '逆の向きでかけます。'],
    ],
  ),
  [P.VCO2ModMode]: hint(
    'VCO-2 Modulation', 'Whether the LFO and envelope modulation moves VCO-2, and in which direction.',
    'VCO-2 モジュレーション', 'LFOとエンベロープのモジュレーションをVCO-2にかけるかどうか、またその向きです。',
    [
      ['NRM', 'Normal direction.', '通常の向きでかけます。'],
      ['OFF', 'No modulation.', 'かけません。'],
      ['INV', 'Inverted direction.', '逆の向きでかけます。'],
    ],
  ),
  [P.VCOModLFOAmount]: hint(
    'VCO Mod LFO', 'How far LFO-1 moves the oscillator pitch (vibrato), in semitones.',
    'VCO モジュレーション LFO', 'LFO-1でオシレーターの音程を揺らす量（ビブラート）を半音単位で決めます。',
  ),
  [P.VCOModEnv1Amount]: hint(
    'VCO Mod ENV-1', 'How far envelope 1 sweeps the oscillator pitch, in semitones.',
    'VCO モジュレーション ENV-1', 'エンベロープ1でオシレーターの音程を動かす量を半音単位で決めます。',
  ),
  [P.VCOKeyFollow]: hint(
    'VCO Key Follow', 'How closely the chosen oscillator follows the keyboard. Below full, the pitch spreads less from key to key.',
    'VCO キーフォロー', '選んだオシレーターが鍵盤の音程にどれだけ追従するかです。小さくすると鍵ごとの音程差が縮まります。',
  ),
  [P.VCOKeyFollowSel]: hint(
    'Key Follow Select', 'Which oscillator the key follow amount applies to.',
    'キーフォロー選択', 'キーフォローの量をどちらのオシレーターにかけるかを選びます。',
  ),
  [P.VCOSync]: hint(
    'VCO Sync', 'Hard sync: one oscillator restarts the other every cycle, for biting, vocal sweeps.',
    'VCO シンク', 'ハードシンク：片方のオシレーターがもう一方の周期を毎回リセットし、鋭く歌うような音になります。',
    [
      ['Off', 'The oscillators run freely.', 'オシレーターは独立して動きます。'],
      ['1→2', 'VCO-1 resets VCO-2.', 'VCO-1がVCO-2をリセットします。'],
      ['2→1', 'VCO-2 resets VCO-1.', 'VCO-2がVCO-1をリセットします。'],
    ],
  ),
  [P.VCOMix]: hint(
    'VCO Mix', 'The balance between VCO-1 and VCO-2 going into the filter.',
    'VCO ミックス', 'フィルターへ送るVCO-1とVCO-2のバランスです。',
  ),
  [P.HPFCutoff]: hint(
    'HPF Cutoff', 'The high-pass filter removes low frequencies below this point, thinning the sound.',
    'HPF カットオフ', 'ハイパスフィルターはこの周波数より低い成分を削り、音を軽くします。',
  ),
  [P.VCFCutoff]: hint(
    'VCF Cutoff', 'The corner of the low-pass filter: lower values make the sound darker.',
    'VCF カットオフ', 'ローパスフィルターの効き始める周波数です。下げるほど音が暗くなります。',
  ),
  [P.VCFResonance]: hint(
    'VCF Resonance', 'Emphasises the frequencies around the cutoff. High settings give a sharp, whistling peak.',
    'VCF レゾナンス', 'カットオフ付近の周波数を強調します。上げると鋭く口笛のようなピークが出ます。',
  ),
  [P.VCFEnvSelect]: hint(
    'VCF Envelope', 'Which envelope sweeps the filter cutoff.',
    'VCF エンベロープ', 'フィルターのカットオフを動かすエンベロープを選びます。',
  ),
  [P.VCFEnvPolarity]: hint(
    'VCF Envelope Polarity', 'The direction of the envelope sweep on the filter.',
    'VCF エンベロープ極性', 'フィルターにかけるエンベロープの向きです。',
    [
      ['NRM', 'The envelope opens the filter.', 'エンベロープでフィルターを開きます。'],
      ['INV', 'The envelope closes the filter.', 'エンベロープでフィルターを閉じます。'],
    ],
  ),
  [P.VCFEnvAmount]: hint(
    'VCF Envelope Amount', 'How far the envelope sweeps the filter cutoff.',
    'VCF エンベロープ量', 'エンベロープでフィルターのカットオフを動かす量です。',
  ),
  [P.VCFLFOAmount]: hint(
    'VCF LFO Amount', 'How far LFO-1 moves the filter cutoff, for wah-like movement.',
    'VCF LFO 量', 'LFO-1でフィルターのカットオフを揺らす量です。ワウのような効果になります。',
  ),
  [P.VCFKeyFollow]: hint(
    'VCF Key Follow', 'How much the cutoff rises with higher keys, keeping high notes bright.',
    'VCF キーフォロー', '高い鍵ほどカットオフを上げる量です。高音を明るく保ちます。',
  ),
  [P.PulseWidth]: hint(
    'Pulse Width', 'The width of the pulse wave. 50 % is a square wave; narrower pulses sound thinner and more nasal.',
    'パルス幅', 'パルス波の幅です。50 %で矩形波になり、狭くするほど細く鼻にかかった音になります。',
  ),
  [P.PWMAmount]: hint(
    'PWM Amount', 'How far the modulation source moves the pulse width, for a moving, chorus-like tone.',
    'PWM 量', 'モジュレーションソースでパルス幅を動かす量です。揺らぎのあるコーラスのような音になります。',
  ),
  [P.PWMSource]: hint(
    'PWM Source', 'What moves the pulse width.',
    'PWM ソース', 'パルス幅を動かすソースを選びます。',
    [
      ['ENV-1', 'Envelope 1.', 'エンベロープ1。'],
      ['LFO-1', 'LFO 1.', 'LFO-1。'],
      ['KBD', 'The key played: the width changes across the keyboard.', '弾いた鍵：鍵盤の位置で幅が変わります。'],
    ],
  ),
  [P.PWMPolarity]: hint(
    'PWM Polarity', 'The direction in which the source moves the pulse width.',
    'PWM 極性', 'ソースでパルス幅を動かす向きです。',
  ),
  [P.XModManual]: hint(
    'Cross Mod', 'VCO-2 modulates the frequency of VCO-1, adding metallic, bell-like overtones.',
    'クロスモジュレーション', 'VCO-2でVCO-1の周波数を変調し、金属的でベルのような倍音を加えます。',
  ),
  [P.XModEnv1Amount]: hint(
    'Cross Mod ENV-1', 'How far envelope 1 changes the cross-modulation depth over each note.',
    'クロスモジュレーション ENV-1', 'エンベロープ1でクロスモジュレーションの深さを変化させる量です。',
  ),
  [P.XModPolarity]: hint(
    'Cross Mod Polarity', 'The direction in which envelope 1 changes the cross-modulation depth.',
    'クロスモジュレーション極性', 'エンベロープ1でクロスモジュレーションの深さを変える向きです。',
  ),
  [P.VCALevel]: hint(
    'VCA Level', 'The output level of this tone.',
    'VCA レベル', 'このトーンの出力レベルです。',
  ),
  [P.VCALFOAmount]: hint(
    'VCA LFO Amount', 'How far LFO-1 moves the level, for tremolo.',
    'VCA LFO 量', 'LFO-1で音量を揺らす量です。トレモロになります。',
  ),
  [P.EGReset]: hint(
    'EG Reset', 'Whether the envelopes start again from zero on every new note.',
    'EG リセット', '新しい音を弾くたびにエンベロープを0から始め直すかどうかです。',
  ),
  [P.Env1DynamicsOn]: hint(
    'ENV-1 Dynamics', 'Whether key velocity scales envelope 1.',
    'ENV-1 ダイナミクス', 'ベロシティでエンベロープ1の深さを変えるかどうかです。',
  ),
  [P.Env2DynamicsOn]: hint(
    'ENV-2 Dynamics', 'Whether key velocity scales envelope 2.',
    'ENV-2 ダイナミクス', 'ベロシティでエンベロープ2の深さを変えるかどうかです。',
  ),
  [P.Env1Attack]: hint(
    'ENV-1 Attack', 'The time envelope 1 takes to rise to its peak after a key is pressed.',
    'ENV-1 アタック', '鍵を押してからエンベロープ1が最大に達するまでの時間です。',
  ),
  [P.Env1Decay]: hint(
    'ENV-1 Decay', 'The time envelope 1 takes to fall from its peak to the sustain level.',
    'ENV-1 ディケイ', 'エンベロープ1が最大からサステインレベルまで下がる時間です。',
  ),
  [P.Env1Sustain]: hint(
    'ENV-1 Sustain', 'The level envelope 1 holds while the key stays down.',
    'ENV-1 サステイン', '鍵を押している間、エンベロープ1が保つレベルです。',
  ),
  [P.Env1Release]: hint(
    'ENV-1 Release', 'The time envelope 1 takes to fall to zero after the key is released.',
    'ENV-1 リリース', '鍵を離してからエンベロープ1が0まで下がる時間です。',
  ),
  [P.Env1KeyFollow]: hint(
    'ENV-1 Key Follow', 'Makes envelope 1 faster on higher keys, as with acoustic instruments.',
    'ENV-1 キーフォロー', '高い鍵ほどエンベロープ1を速くします。アコースティック楽器のような振る舞いです。',
  ),
  [P.Env2Attack]: hint(
    'ENV-2 Attack', 'The time envelope 2 takes to rise to its peak after a key is pressed.',
    'ENV-2 アタック', '鍵を押してからエンベロープ2が最大に達するまでの時間です。',
  ),
  [P.Env2Decay]: hint(
    'ENV-2 Decay', 'The time envelope 2 takes to fall from its peak to the sustain level.',
    'ENV-2 ディケイ', 'エンベロープ2が最大からサステインレベルまで下がる時間です。',
  ),
  [P.Env2Sustain]: hint(
    'ENV-2 Sustain', 'The level envelope 2 holds while the key stays down.',
    'ENV-2 サステイン', '鍵を押している間、エンベロープ2が保つレベルです。',
  ),
  [P.Env2Release]: hint(
    'ENV-2 Release', 'The time envelope 2 takes to fall to zero after the key is released.',
    'ENV-2 リリース', '鍵を離してからエンベロープ2が0まで下がる時間です。',
  ),
  [P.Env2KeyFollow]: hint(
    'ENV-2 Key Follow', 'Makes envelope 2 faster on higher keys.',
    'ENV-2 キーフォロー', '高い鍵ほどエンベロープ2を速くします。',
  ),
  [P.DynamicsTime]: hint(
    'Dynamics Time', 'How much key velocity shortens the envelope times.',
    'ダイナミクス・タイム', 'ベロシティでエンベロープの時間をどれだけ短くするかです。',
  ),
  [P.DynamicsLevel]: hint(
    'Dynamics Level', 'How much key velocity changes the loudness.',
    'ダイナミクス・レベル', 'ベロシティで音量をどれだけ変えるかです。',
  ),
  [P.LFO1Rate]: hint(
    'LFO-1 Rate', 'The speed of LFO 1. With sync on it follows the host tempo.',
    'LFO-1 レート', 'LFO-1の速さです。シンクをオンにするとホストのテンポに合わせます。',
  ),
  [P.LFO1Wave]: hint(
    'LFO-1 Waveform', 'The shape of LFO 1.',
    'LFO-1 波形', 'LFO-1の波形です。',
    [
      ['Triangle', 'Smooth back-and-forth movement.', 'なめらかな往復の動きです。', 'Triangle'],
      ['Saw Up', 'Rises steadily, then drops at once.', '上昇してから一気に下がります。', 'Sawtooth'],
      ['Saw Down', 'Falls steadily, then jumps back up.', '緩やかに下がり、一気に上がります。', 'SawDown'],
      ['Square', 'Switches between two values.', '2つの値を交互に切り替えます。', 'Square'],
      ['Random', 'A new random value each cycle.', '周期ごとにランダムな値をとります。', 'Random'],
    ],
  ),
  [P.LFO1Delay]: hint(
    'LFO-1 Delay', 'The time after a key is pressed before LFO 1 fades in.',
    'LFO-1 ディレイ', '鍵を押してからLFO-1が効き始めるまでの時間です。',
  ),
  [P.MasterVolume]: hint(
    'Volume', 'The final output level of the instrument.',
    'ボリューム', '楽器全体の最終的な出力レベルです。',
  ),
  [P.MasterTune]: hint(
    'Master Tune', 'Tunes the whole instrument up or down by up to a semitone.',
    'マスターチューン', '楽器全体の音程を最大半音の範囲で上下に調整します。',
  ),
  [P.MasterDynamicsSens]: hint(
    'Dynamics Sensitivity', 'How strongly key velocity affects the sound overall.',
    'ダイナミクス感度', 'ベロシティが音全体にどれだけ影響するかです。',
  ),
  [P.GlobalOversampling]: hint(
    'Oversampling', 'Renders the voices at a higher internal rate: cleaner highs, more processor load.',
    'オーバーサンプリング', 'ボイスを高い内部レートで処理します。高域がきれいになる代わりに負荷が増えます。',
  ),
  [P.GlobalPolyphony]: hint(
    'Polyphony', 'The number of voices each tone can play at once. Fewer voices use less processor time.',
    'ポリフォニー', '各トーンが同時に鳴らせるボイス数です。少ないほど処理が軽くなります。',
  ),
  [P.PatchVolume]: hint(
    'Patch Volume', 'The level of this patch, saved with it, to even out loudness between patches.',
    'パッチボリューム', 'パッチごとに保存される音量です。パッチ間の音量差をそろえるのに使います。',
  ),
  [P.EffectChainLock]: hint(
    'Effect Lock', 'When on, loading a patch keeps the current effects instead of loading the patch\'s own.',
    'エフェクトロック', 'オンにすると、パッチを読み込んでもパッチのエフェクトではなく現在のエフェクトを保ちます。',
  ),
};
