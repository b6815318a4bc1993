// The effect chain editor: copy and paste of the whole chain, the effect lock and the patch volume,
// the five slot tiles (reordered by dragging) and the selected slot's knobs.

import { memo } from 'react';
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { copyText, pasteText } from '../clipboard/clipboardActions';
import { Icon } from '../components/icons';
import { useFlash } from '../components/useFlash';
import { Knob } from '../controls/Knob';
import { ParamToggle } from '../controls/ParamToggle';
import { paramEntrySpec } from '../controls/valueEntry';
import { useT } from '../i18n/translate';
import { LearnEntry, LearnToolbar } from '../learn/LearnToolbar';
import { useMidiLearnStore } from '../stores/midiStores';
import { globalParamModuleId } from '../params/moduleId';
import { kNumSlots, ParamId as P } from '../params/ParamId';
import { useParamStore } from '../stores/paramStore';
import { clamp01 } from '../util/math';
import { applyWrites, moveSlot } from './chainActions';
import { chainClipText, parseChainClip, pasteWrites } from './chainModel';
import { FxKnobPanel } from './FxKnobPanel';
import { SlotTile } from './SlotTile';
import { PageButton } from '../components/PageButton';

/** A tile drag starts after this much travel. */
const kTileDragPx = 5;
const kFeedbackMs = 1100;
const kPatchVolumeDefault = 0.5;

function ChainClipboard() {
  const t = useT();
  const [copied, flashCopied] = useFlash<'ok'>(kFeedbackMs);
  const [pasted, flashPasted] = useFlash<'ok' | 'bad'>(kFeedbackMs);
  const copy = async () => {
    if (await copyText(chainClipText(useParamStore.getState().values))) flashCopied('ok');
  };
  const paste = async () => {
    const text = await pasteText();
    if (text === null) return;
    const slots = parseChainClip(text);
    if (!slots) {
      flashPasted('bad');
      return;
    }
    applyWrites(pasteWrites(slots));
    flashPasted('ok');
  };
  return (
    <>
      <PageButton
        className="chip-button"
        title={t('effectChainCopy')}
        data-testid="chain-copy"
        onClick={() => void copy()}
      >
        <Icon name="copy" size={12} />
        {copied && t('clipboardCopied')}
      </PageButton>
      <PageButton
        className={pasted === 'bad' ? 'chip-button rejected' : 'chip-button'}
        title={t('effectChainPaste')}
        data-testid="chain-paste"
        onClick={() => void paste()}
      >
        <Icon name="paste" size={12} />
        {pasted === 'ok' && t('clipboardPasted')}
      </PageButton>
    </>
  );
}

function EffectLock() {
  const t = useT();
  return (
    <ParamToggle
      index={P.EffectChainLock}
      controlId={globalParamModuleId(P.EffectChainLock)}
      className="chip-button"
      title={(on) => (on ? t('effectChainLockLocked') : t('effectChainLockUnlocked'))}
    >
      {(on) => (
        <>
          <Icon name={on ? 'lock' : 'unlocked'} size={12} />
          EFFECT LOCK
        </>
      )}
    </ParamToggle>
  );
}

/** The "PATCH" knob: the patch volume as a signed dB value, reset to the middle. */
export const PatchVolumeKnob = memo(function PatchVolumeKnob() {
  const range = useParamStore((s) => s.metas[P.PatchVolume]) ?? { min: -12, max: 12 };
  return (
    <Knob
      index={P.PatchVolume}
      label="PATCH"
      controlId={globalParamModuleId(P.PatchVolume)}
      custom={{
        readout: (x) => {
          const db = range.min + clamp01(x) * (range.max - range.min);
          return { text: `${db >= 0 ? '+' : ''}${db.toFixed(1)}`, unit: 'dB' };
        },
        bipolar: true,
        resetValue: () => kPatchVolumeDefault,
        entry: () => paramEntrySpec(P.PatchVolume, 'PATCH', false)!,
      }}
    />
  );
});

/** The chain's buttons; in the instrument they give way to the learn toolbar while learn is on. */
function ChainTools({ learn }: { learn: boolean }) {
  const learning = useMidiLearnStore((s) => s.active);
  if (learn && learning) return <LearnToolbar />;
  return (
    <>
      <ChainClipboard />
      <EffectLock />
      <span style={{ flex: 1 }} />
      {learn && <LearnEntry />}
    </>
  );
}

export const EffectChain = memo(function EffectChain({
  learn = false,
  vertical,
}: {
  learn?: boolean;
  vertical?: boolean;
}) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: kTileDragPx } }));
  const ids = Array.from({ length: kNumSlots }, (_, s) => `slot-${s}`);
  const onDragEnd = (e: DragEndEvent) => {
    if (!e.over) return;
    moveSlot(ids.indexOf(String(e.active.id)), ids.indexOf(String(e.over.id)));
  };
  return (
    <div className={vertical ? 'effect-chain vertical' : 'effect-chain'} data-testid="effect-chain">
      <div className="effect-chain-tools">
        <ChainTools learn={learn} />
      </div>
      <div className="effect-chain-body">
        <div className="fx-slots">
          <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
            <SortableContext items={ids} strategy={verticalListSortingStrategy}>
              {ids.map((_, s) => (
                <SlotTile key={s} slot={s} />
              ))}
            </SortableContext>
          </DndContext>
        </div>
        <FxKnobPanel />
        <div className="fx-patch-volume">
          <PatchVolumeKnob />
        </div>
      </div>
    </div>
  );
});
