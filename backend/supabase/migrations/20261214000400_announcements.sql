-- Announcements of the service, each user's read and hidden marks, and popups handed out once.
-- Operators write announcements with the service-role key; users only read them.

create table public.app_announcements (
  id uuid primary key default gen_random_uuid(),
  title text not null,
  message text,
  summary text,
  body text,
  links jsonb not null default '[]' check (jsonb_typeof(links) = 'array'),
  active boolean not null default true,
  show_as_popup boolean not null default false,
  popup_buttons jsonb not null default '[]' check (jsonb_typeof(popup_buttons) = 'array'),
  starts_at timestamptz,
  ends_at timestamptz,
  created_at timestamptz not null default now()
);

alter table public.app_announcements enable row level security;
revoke all on public.app_announcements from anon, authenticated;
grant select on public.app_announcements to authenticated;

-- Popups are not listed: reading them would get round "once per user".
create policy "app_announcements: users read the current ones" on public.app_announcements
  for select to authenticated
  using (active and not show_as_popup
         and (starts_at is null or starts_at <= now())
         and (ends_at is null or ends_at > now()));

create table public.user_announcement_reads (
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  announcement_id uuid not null references public.app_announcements (id) on delete cascade,
  read_at timestamptz,
  deleted_at timestamptz,
  primary key (user_id, announcement_id)
);

alter table public.user_announcement_reads enable row level security;
revoke all on public.user_announcement_reads from anon, authenticated;
grant select, insert, update, delete on public.user_announcement_reads to authenticated;

create policy "user_announcement_reads: a user reads their own" on public.user_announcement_reads
  for select to authenticated using (user_id = (select auth.uid()));
create policy "user_announcement_reads: a user adds their own" on public.user_announcement_reads
  for insert to authenticated with check (user_id = (select auth.uid()));
create policy "user_announcement_reads: a user changes their own" on public.user_announcement_reads
  for update to authenticated
  using (user_id = (select auth.uid())) with check (user_id = (select auth.uid()));
create policy "user_announcement_reads: a user removes their own" on public.user_announcement_reads
  for delete to authenticated using (user_id = (select auth.uid()));

-- Which popup went to whom; only consume_app_popup reads and writes it.
create table public.app_popup_deliveries (
  user_id uuid not null references auth.users (id) on delete cascade,
  announcement_id uuid not null references public.app_announcements (id) on delete cascade,
  delivered_at timestamptz not null default now(),
  primary key (user_id, announcement_id)
);
alter table public.app_popup_deliveries enable row level security;
revoke all on public.app_popup_deliveries from anon, authenticated;

-- The oldest current popup the caller has not had yet, or null. The delivery row is claimed
-- before the popup is returned; a concurrent call that loses the claim moves on to the next one.
create function public.consume_app_popup() returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
  popup public.app_announcements;
begin
  for popup in
    select a.* from public.app_announcements a
     where a.active and a.show_as_popup
       and (a.starts_at is null or a.starts_at <= now())
       and (a.ends_at is null or a.ends_at > now())
       and not exists (select 1 from public.app_popup_deliveries d
                        where d.user_id = uid and d.announcement_id = a.id)
     order by a.created_at, a.id
  loop
    insert into public.app_popup_deliveries (user_id, announcement_id)
    values (uid, popup.id) on conflict do nothing;
    if found then
      return jsonb_build_object('id', popup.id, 'title', popup.title,
                                'body', coalesce(popup.body, popup.message),
                                'popup_buttons', popup.popup_buttons,
                                'created_at', popup.created_at);
    end if;
  end loop;
  return null;
end $$;

revoke execute on function public.consume_app_popup() from public, anon;
grant execute on function public.consume_app_popup() to authenticated;
