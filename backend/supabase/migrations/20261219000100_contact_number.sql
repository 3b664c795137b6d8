-- The user's own WhatsApp number is kept only as an international number: "+" and 7 to 15 digits,
-- the first not 0, and a Sudanese one (+249) with its 9 digits, 13 characters in all; the
-- program sends nothing else, and the team reads the number to write to it. A number and the
-- choice not to be asked again are saved together, the marketing consent only with a number.

create or replace function public.save_my_contact(p_phone text, p_skip boolean default false,
                                                  p_marketing boolean default false) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
  phone text := nullif(btrim(p_phone), '');
begin
  if phone is not null
     and (phone !~ '^\+[1-9][0-9]{6,14}$' or (phone like '+249%' and char_length(phone) <> 13)) then
    raise exception 'invalid_phone' using errcode = '22023';
  end if;
  update public.profiles
     set whatsapp = phone,
         whatsapp_skip = coalesce(p_skip, false),
         marketing_opt_in = coalesce(p_marketing, false) and phone is not null,
         updated_at = now()
   where id = uid;
  return jsonb_build_object('saved', found);
end $$;
