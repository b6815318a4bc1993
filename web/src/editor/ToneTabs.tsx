// The tone tabs "UPPER TONE" and "LOWER TONE" in the saved order (dragging one past 5 px reorders
// them and saves the order), the link switch between them and the expand switch.

import { memo } from 'react';
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { horizontalListSortingStrategy, SortableContext, useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { Icon } from '../components/icons';
import { useT } from '../i18n/translate';
import type { ToneSide } from '../params/moduleId';
import { ParamId as P } from '../params/ParamId';
import { isLinked, screenAllowsExpand, tonesIdentical, useBankStore } from '../stores/bankStore';
import { useParamStore } from '../stores/paramStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { ToneName } from './ToneName';
import { PageButton } from '../components/PageButton';

const kTabLegend: Record<ToneSide, string> = { upper: 'UPPER TONE', lower: 'LOWER TONE' };
/** A tab drag starts after this much travel, so a click stays a click. */
const kTabDragPx = 5;

const isWhole = (v: number | undefined) => Math.round((v ?? 0) * 3) === 0;

const ToneTab = memo(function ToneTab({ side }: { side: ToneSide }) {
  const t = useT();
  const active = useBankStore((s) => (s.editTarget === 'upperTone') === (side === 'upper'));
  const whole = useParamStore((s) => isWhole(s.values[P.KeyMode]));
  const setEditTarget = useBankStore((s) => s.setEditTarget);
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: side });
  return (
    <div
      ref={setNodeRef}
      data-testid={`tone-tab-${side}`}
      className={active ? `tone-tab ${side} active` : `tone-tab ${side}`}
      style={{ transform: CSS.Translate.toString(transform), transition, zIndex: isDragging ? 2 : undefined }}
      {...attributes}
      {...listeners}
      role="tab"
      aria-selected={active}
      tabIndex={-1}
      onClick={() => setEditTarget(side === 'upper' ? 'upperTone' : 'lowerTone')}
    >
      <div className="tone-tab-legend">
        <span>{kTabLegend[side]}</span>
        {side === 'lower' && whole && <span className="tone-tab-whole">WHOLE MODE</span>}
      </div>
      <div className="tone-tab-line">
        <span className="tone-tab-sub">{active ? t('toneTabEdit') : ''}</span>
        <ToneName side={side} />
      </div>
    </div>
  );
});

function LinkSwitch() {
  const t = useT();
  const identical = useBankStore((s) => tonesIdentical(s));
  const linked = useBankStore((s) => isLinked(s));
  const toggleLink = useBankStore((s) => s.toggleLink);
  if (!identical) return <span className="link-switch-space" />;
  return (
    <PageButton
      className={linked ? 'link-switch on' : 'link-switch'}
      data-testid="link-switch"
      aria-pressed={linked}
      aria-label={linked ? t('unlinkTones') : t('linkTones')}
      title={linked ? t('toneLinked') : t('toneUnlinked')}
      onClick={toggleLink}
    >
      <Icon name={linked ? 'link' : 'unlink'} size={16} />
    </PageButton>
  );
}

export function ExpandToggle() {
  const t = useT();
  const expanded = useBankStore((s) => s.expandedTones);
  const setExpanded = useBankStore((s) => s.setExpandedTones);
  const allowed = expanded || screenAllowsExpand();
  const tip = expanded ? t('collapseTones') : allowed ? t('expandTones') : t('expandTonesUnavailable');
  return (
    <span title={tip}>
      <PageButton
        className="text-button"
        disabled={!allowed}
        onClick={() => setExpanded(!expanded)}
        data-testid="expand-toggle"
      >
        <Icon name="expand" size={12} />
        {expanded ? t('collapseTonesButton') : t('expandTonesButton')}
      </PageButton>
    </span>
  );
}

export function ToneTabs() {
  const order = useUiPrefsStore((s) => s.toneTabOrder);
  const setOrder = useUiPrefsStore((s) => s.setToneTabOrder);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: kTabDragPx } }));
  const onDragEnd = (e: DragEndEvent) => {
    if (e.over && e.active.id !== e.over.id) setOrder([order[1], order[0]]);
  };
  return (
    <div className="tone-tabs" role="tablist">
      <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
        <SortableContext items={[...order]} strategy={horizontalListSortingStrategy}>
          <ToneTab side={order[0]} />
          <LinkSwitch />
          <ToneTab side={order[1]} />
        </SortableContext>
      </DndContext>
      <span style={{ flex: 1 }} />
      <ExpandToggle />
    </div>
  );
}
