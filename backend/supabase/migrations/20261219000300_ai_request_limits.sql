-- The assistant's admission of one request: whether it answers now (the settings row's switch)
-- and whether the caller still has a slot in the current window. The function ai-assistant asks
-- this with the caller's token before any language work, so the count is shared by every
-- instance of the function.

create table private.ai_requests (
  user_id uuid not null references auth.users (id) on delete cascade,
  requested_at timestamptz not null default clock_timestamp()
);
create index ai_requests_by_user on private.ai_requests (user_id, requested_at);

-- Only the procedure below reads or writes it.
alter table private.ai_requests enable row level security;
revoke all on private.ai_requests from public, anon, authenticated;

-- The window and its number of requests. Changing them is a migration, never a caller's choice.
create function private.ai_request_window() returns interval
language sql immutable set search_path = '' as $$ select interval '60 seconds' $$;
create function private.ai_requests_per_window() returns integer
language sql immutable set search_path = '' as $$ select 20 $$;
revoke execute on function private.ai_request_window(), private.ai_requests_per_window() from public, anon;
grant execute on function private.ai_request_window(), private.ai_requests_per_window() to authenticated;

-- {"enabled": false, "admitted": false} while the assistant is switched off (no slot is taken);
-- {"enabled": true, "admitted": false} when the caller's window is full; otherwise the slot is
-- taken and "admitted" is true. Calls of one user are serialised, so parallel requests never
-- take more slots than the window has.
create function public.ai_begin_request() returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
  enabled boolean := coalesce(
    (select ai_enabled and not maintenance_enabled from public.app_public_settings), false);
  used integer;
begin
  if not enabled then
    return jsonb_build_object('enabled', false, 'admitted', false);
  end if;
  perform pg_advisory_xact_lock(hashtextextended('ai_requests:' || uid::text, 0));
  delete from private.ai_requests
   where user_id = uid and requested_at <= clock_timestamp() - private.ai_request_window();
  select count(*) into used from private.ai_requests where user_id = uid;
  if used >= private.ai_requests_per_window() then
    return jsonb_build_object('enabled', true, 'admitted', false);
  end if;
  insert into private.ai_requests (user_id) values (uid);
  return jsonb_build_object('enabled', true, 'admitted', true);
end $$;

revoke execute on function public.ai_begin_request() from public, anon;
grant execute on function public.ai_begin_request() to authenticated;
