! The C interface from Fortran, called the way existing Fortran programs call
! it: implicit interfaces (compiled with -fno-underscoring, so the external
! names are the library's), a CHARACTER*80 blank-padded set name whose length
! the compiler passes itself, and the NAME block through a BIND(C) COMMON.
!
! usage: fortran_interface SETFILE SETNAME
!   SETFILE  the set file, loaded into slot 2 (at most 80 characters)
!   SETNAME  the name the set file carries in its header
!
! Loads the set, selects member 1, and checks that the densities, alpha_s and
! the NAME block agree with what the slot interface reports. Exits with
! status 1 on any mismatch, 2 on bad usage.
program fortran_interface
  use, intrinsic :: ieee_arithmetic, only: ieee_is_finite
  implicit none

  external initpdfsetbynamem, initpdfm, numberpdfm, evolvepdfm
  double precision, external :: alphaspdfm

  ! The NAME block: set names, member counts, default members per slot, and
  ! the member selected last.
  character(len=16) :: name(3)
  integer(kind=4) :: nmem(3), ndef(3), mem
  common /name/ name, nmem, ndef, mem
  bind(c, name="NAME") :: /name/

  character(len=80) :: setfile
  character(len=16) :: setname
  integer :: arglen, status
  integer(kind=4) :: slot, member, n
  double precision :: x, q, qhigh, f(-6:6), as, ashigh

  if (command_argument_count() /= 2) then
    write (*, '(a)') 'usage: fortran_interface SETFILE SETNAME'
    stop 2
  end if
  call get_command_argument(1, setfile, arglen, status)
  if (status /= 0) then
    write (*, '(a,i0,a)') 'the set file name must fit in 80 characters (it has ', arglen, ')'
    stop 2
  end if
  call get_command_argument(2, setname, arglen, status)
  if (status /= 0) then
    write (*, '(a)') 'the set name must fit in 16 characters'
    stop 2
  end if

  slot = 2
  member = 1
  n = -1
  call initpdfsetbynamem(slot, setfile)
  call initpdfm(slot, member)
  call numberpdfm(slot, n)

  x = 0.01d0
  q = 10.0d0
  qhigh = 100.0d0
  call evolvepdfm(slot, x, q, f)
  as = alphaspdfm(slot, q)
  ashigh = alphaspdfm(slot, qhigh)

  if (.not. all(ieee_is_finite(f))) then
    write (*, '(a)') 'evolvepdfm: a density is not finite'
    stop 1
  end if
  ! F(0) is the gluon; the valence quarks d = F(1) and u = F(2) exceed their
  ! antiquarks F(-1), F(-2): a reversed or shifted array would fail here.
  if (.not. (f(0) > 0.0d0 .and. f(1) > f(-1) .and. f(2) > f(-2) .and. f(-2) > 0.0d0)) then
    write (*, '(a,13es12.4)') 'evolvepdfm: implausible densities', f
    stop 1
  end if
  if (.not. (as > 0.05d0 .and. as < 0.5d0 .and. ashigh < as)) then
    write (*, '(a,2f10.6)') 'alphaspdfm: implausible alpha_s at 10 and 100 GeV', as, ashigh
    stop 1
  end if

  if (n < member .or. nmem(2) /= n) then
    write (*, '(a,i0,a,i0)') 'numberpdfm gave ', n, ', NAME nmem(2) holds ', nmem(2)
    stop 1
  end if
  if (name(2) /= setname) then
    write (*, '(5a)') 'NAME name(2) holds "', name(2), '", expected "', trim(setname), '"'
    stop 1
  end if
  if (mem /= member) then
    write (*, '(a,i0,a,i0)') 'NAME mem holds ', mem, ', expected ', member
    stop 1
  end if

  write (*, '(3a,i0,a,es13.6,a,f9.6)') 'set ', trim(name(2)), '  nmem ', n, &
    '  x*g ', f(0), '  alpha_s ', as
end program fortran_interface
